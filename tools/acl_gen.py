#!/usr/bin/env python3
"""Expands the permission manifests of config/acl (written in rule form), resolves the permission list of the
window "main" against them, checks the resolved keys against the golden list, and writes the C++ tables.

Fails (exit 1, one reason per line on stderr) when a reference does not resolve or the resolved grant's keys
differ from the golden list, so a wrong grant never builds.
"""
import argparse
import json
import os
import sys


def fail(lines):
    for line in lines:
        print(f"acl_gen: {line}", file=sys.stderr)
    sys.exit(1)


def hyphenate(command):
    return command.replace("_", "-")


def command_rule(commands):
    perms = {}
    for command in commands:
        name = hyphenate(command)
        perms[f"allow-{name}"] = {
            "identifier": f"allow-{name}",
            "description": f"Enables the {command} command without any pre-configured scope.",
            "allowedCommands": [command],
            "deniedCommands": [],
        }
        perms[f"deny-{name}"] = {
            "identifier": f"deny-{name}",
            "description": f"Denies the {command} command without any pre-configured scope.",
            "allowedCommands": [],
            "deniedCommands": [command],
        }
    return perms


def directory_keys(scope_rule):
    """(directory key, [variables], what to call it in descriptions), in byte order of the key."""
    keys = [(name, variables, "the application folders") for name, variables in scope_rule["groups"].items()]
    keys += [(v[1:].lower(), [v], f"the `{v}` folder") for v in scope_rule["variables"]]
    return sorted(keys, key=lambda k: k[0].encode())


def scope_rule(rule):
    perms = {}
    for key, variables, what in directory_keys(rule):
        forms = {
            f"scope-{key}": ([e for v in variables for e in (v, f"{v}/*")],
                             f"Allows access to the files of {what} and listing its top-level folders."),
            f"scope-{key}-index": (list(variables), f"Allows listing the files and folders of {what}."),
            f"scope-{key}-recursive": ([e for v in variables for e in (v, f"{v}/**")],
                                       f"Allows access to the whole of {what}, with all its folders and files."),
        }
        for identifier, (paths, description) in forms.items():
            perms[identifier] = {
                "identifier": identifier,
                "description": description,
                "allowedCommands": [],
                "deniedCommands": [],
                "allowedScopes": [{"path": p} for p in paths],
            }
    return perms


def set_rule(rule, scope):
    kinds = {
        "-meta": "read access to the metadata (listings and statistics) of",
        "-meta-recursive": "recursive read access to the metadata (listings and statistics) of",
        "-read": "non-recursive read access to",
        "-read-recursive": "full recursive read access to",
        "-write": "non-recursive write access to",
        "-write-recursive": "full recursive write access to",
    }
    sets = {}
    for key, _variables, what in directory_keys(scope):
        for suffix, members in rule.items():
            identifier = f"allow-{key}{suffix}"
            sets[identifier] = {
                "identifier": identifier,
                "description": f"This allows {kinds[suffix]} {what}.",
                "permissions": [m.replace("{d}", key) for m in members],
            }
    return sets


def expand(source):
    """One manifest in rule form -> the full manifest: defaultSet, permissions, sets, schema."""
    perms = command_rule(source.get("commands", []))
    if "scopeRule" in source:
        perms.update(scope_rule(source["scopeRule"]))
    for extra in source.get("permissions", []):
        entry = {"allowedCommands": [], "deniedCommands": [], **extra}
        if entry["identifier"] in perms:
            fail([f"{source['key']}: permission {entry['identifier']} given twice"])
        perms[entry["identifier"]] = entry
    sets = {}
    if "setRule" in source:
        sets.update(set_rule(source["setRule"], source["scopeRule"]))
    for extra in source.get("sets", []):
        sets[extra["identifier"]] = extra
    default = dict(source["defaultSet"])
    default["identifier"] = "default"
    return {
        "defaultSet": default,
        "permissions": dict(sorted(perms.items(), key=lambda kv: kv[0].encode())),
        "permissionSets": dict(sorted(sets.items(), key=lambda kv: kv[0].encode())),
        "globalScopeSchema": source.get("globalScopeSchema"),
    }


def split_reference(reference, current):
    """"allow-x" -> (current, "allow-x"); "core:path:default" -> ("core:path", "default")."""
    if ":" not in reference:
        return current, reference
    manifest, _, identifier = reference.rpartition(":")
    return manifest, identifier


def resolve(manifests, reference, current, seen=()):
    """Every Permission that a reference stands for, in order, each with its manifest key."""
    key, identifier = split_reference(reference, current)
    if key not in manifests:
        fail([f"reference {reference}: no manifest {key}"])
    manifest = manifests[key]
    if (key, identifier) in seen:
        fail([f"reference {reference}: a set that contains itself"])
    if identifier == "default":
        members = manifest["defaultSet"]["permissions"]
    elif identifier in manifest["permissionSets"]:
        members = manifest["permissionSets"][identifier]["permissions"]
    elif identifier in manifest["permissions"]:
        return [(key, manifest["permissions"][identifier])]
    else:
        fail([f"reference {reference}: no permission or set {identifier} in {key}"])
    out = []
    for member in members:
        out += resolve(manifests, member, key, seen + ((key, identifier),))
    return out


def service_of(manifest_key):
    return manifest_key[len("core:"):] if manifest_key.startswith("core:") else manifest_key


def resolve_grant(manifests, window):
    granted, denied, global_scopes = {}, {}, {}
    for reference in window["permissions"]:
        perms = resolve(manifests, reference, None)
        allowed = [(k, c) for k, p in perms for c in p.get("allowedCommands", [])]
        refused = [(k, c) for k, p in perms for c in p.get("deniedCommands", [])]
        allow_scopes = [s for _, p in perms for s in (p.get("allowedScopes") or [])]
        deny_scopes = [s for _, p in perms for s in (p.get("deniedScopes") or [])]
        if not allowed and not refused:
            if allow_scopes or deny_scopes:
                scope_key, _ = split_reference(reference, None)
                scope = global_scopes.setdefault(scope_key, {"allow": [], "deny": []})
                scope["allow"] += allow_scopes
                scope["deny"] += deny_scopes
        elif allow_scopes or deny_scopes:
            fail([f"reference {reference} yields both commands and scopes; command scopes are not supported"])
        for table, commands in ((granted, allowed), (denied, refused)):
            for key, command in commands:
                table.setdefault(f"plugin:{service_of(key)}|{command}", []).append(window["windows"])
    order = lambda d: dict(sorted(d.items(), key=lambda kv: kv[0].encode()))
    return order(granted), order(denied), order(global_scopes)


# ---- C++ output ---------------------------------------------------------------------------------------------

def cpp_string(text):
    return json.dumps(text, ensure_ascii=False)


def cpp_json(value):
    text = json.dumps(value, ensure_ascii=False, separators=(",", ":"))
    return f'Json::parse(R"vantrel_json({text})vantrel_json")'


def cpp_strings(values):
    return "{" + ", ".join(cpp_string(v) for v in values) + "}"


def cpp_json_list(values):
    return "std::vector<Json>{" + ", ".join(cpp_json(v) for v in values) + "}"


def emit_set(var, entry):
    return (f"    {var}.identifier = {cpp_string(entry['identifier'])};\n"
            f"    {var}.description = {cpp_string(entry.get('description', ''))};\n"
            f"    {var}.permissions = {cpp_strings(entry['permissions'])};\n")


def emit_manifest(index, key, manifest):
    out = [f"static PermissionManifest manifest_{index}() {{  // {key}\n", "  PermissionManifest m;\n"]
    out.append("  {\n    PermissionSet s;\n" + emit_set("s", manifest["defaultSet"])
               + "    m.default_set = std::move(s);\n  }\n")
    for identifier, p in manifest["permissions"].items():
        out.append("  {\n    Permission p;\n")
        out.append(f"    p.identifier = {cpp_string(identifier)};\n")
        if p.get("description") is not None:
            out.append(f"    p.description = {cpp_string(p['description'])};\n")
        if p["allowedCommands"]:
            out.append(f"    p.allowed_commands = {cpp_strings(p['allowedCommands'])};\n")
        if p["deniedCommands"]:
            out.append(f"    p.denied_commands = {cpp_strings(p['deniedCommands'])};\n")
        if "allowedScopes" in p:
            out.append(f"    p.allowed_scopes = {cpp_json_list(p['allowedScopes'])};\n")
        if "deniedScopes" in p:
            out.append(f"    p.denied_scopes = {cpp_json_list(p['deniedScopes'])};\n")
        out.append(f"    m.permissions.emplace({cpp_string(identifier)}, std::move(p));\n  }}\n")
    for identifier, s in manifest["permissionSets"].items():
        out.append("  {\n    PermissionSet s;\n")
        out.append(f"    s.identifier = {cpp_string(identifier)};\n")
        out.append(f"    s.description = {cpp_string(s.get('description', ''))};\n")
        out.append(f"    s.permissions = {cpp_strings(s['permissions'])};\n")
        out.append(f"    m.permission_sets.emplace({cpp_string(identifier)}, std::move(s));\n  }}\n")
    if manifest["globalScopeSchema"] is not None:
        out.append(f"  m.global_scope_schema = {cpp_json(manifest['globalScopeSchema'])};\n")
    out.append("  return m;\n}\n\n")
    return "".join(out)


def emit_entries(lists):
    entries = []
    for windows in lists:
        patterns = ", ".join(f"LabelPattern({cpp_string(w)})" for w in windows)
        entries.append(f"GrantEntry{{ExecutionContext::Local, {{}}, {{{patterns}}}, {{}}, std::nullopt}}")
    return "{" + ", ".join(entries) + "}"


def emit_cpp(manifests, granted, denied, global_scopes):
    out = ["// Generated by tools/acl_gen.py from config/acl; do not edit.\n",
           "#include <utility>\n\n#include \"context/permission_authority.h\"\n\n",
           "namespace vantrel::context {\n\n"]
    keys = list(manifests)
    for i, key in enumerate(keys):
        out.append(emit_manifest(i, key, manifests[key]))
    out.append("PermissionManifests permission_manifests() {\n  PermissionManifests table;\n")
    for i, key in enumerate(keys):
        out.append(f"  table.emplace({cpp_string(key)}, manifest_{i}());\n")
    out.append("  return table;\n}\n\n")
    out.append("CommandGrant command_grant() {\n  CommandGrant grant;\n")
    for name, table in (("granted", granted), ("denied", denied)):
        for key, lists in table.items():
            out.append(f"  grant.{name}.emplace({cpp_string(key)}, std::vector<GrantEntry>{emit_entries(lists)});\n")
    for key, scope in global_scopes.items():
        out.append(f"  grant.global_scopes.emplace({cpp_string(key)}, ScopeSet{{{cpp_json_list(scope['allow'])}, "
                   f"{cpp_json_list(scope['deny'])}}});\n")
    out.append("  return grant;\n}\n\n}  // namespace vantrel::context\n")
    return "".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--manifests", required=True, help="folder of manifests in rule form")
    parser.add_argument("--window", required=True, help="the permission list of the window")
    parser.add_argument("--golden", required=True, help="the granted keys, one a line, typed by hand")
    parser.add_argument("--out", required=True, help="the C++ file to write")
    parser.add_argument("--resolved", help="where to write the resolved grant as JSON, for people")
    args = parser.parse_args()

    sources = []
    for name in sorted(os.listdir(args.manifests)):
        if name.endswith(".json"):
            with open(os.path.join(args.manifests, name), encoding="utf-8") as f:
                sources.append(json.load(f))
    manifests = {}
    for source in sorted(sources, key=lambda s: s["key"].encode()):
        if source["key"] in manifests:
            fail([f"manifest {source['key']} given twice"])
        manifests[source["key"]] = expand(source)
    with open(args.window, encoding="utf-8") as f:
        window = json.load(f)
    if not window.get("local", False):
        fail(["the window's permission list must be for local pages"])

    granted, denied, global_scopes = resolve_grant(manifests, window)

    with open(args.golden, encoding="utf-8") as f:
        golden = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    resolved = list(granted)
    if sorted(golden, key=str.encode) != resolved:
        missing = [k for k in golden if k not in granted]
        extra = [k for k in resolved if k not in golden]
        fail(["the resolved grant differs from " + args.golden]
             + [f"  not granted but listed: {k}" for k in missing]
             + [f"  granted but not listed: {k}" for k in extra]
             + (["  the golden list has a key twice"] if len(set(golden)) != len(golden) else []))
    if denied:
        fail(["the window's permission list denies commands; nothing should be denied"])

    text = emit_cpp(manifests, granted, denied, global_scopes)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    # Rewrite only on change, so a configure does not rebuild what did not change.
    if not os.path.exists(args.out) or open(args.out, encoding="utf-8").read() != text:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    if args.resolved:
        with open(args.resolved, "w", encoding="utf-8") as f:
            json.dump({"granted": {k: len(v) for k, v in granted.items()}, "globalScopes": global_scopes}, f,
                      indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
