#!/usr/bin/env python3
"""Writes the Debian package's copyright file (machine-readable format 1.0): Vantrel's own files, the Roboto fonts
and every npm package whose code the web build put into the executable, each with its licence text.

Usage: copyright.py --modules BUNDLED_MODULES --root SOURCE_DIR --out FILE
BUNDLED_MODULES is the list of module paths the web build wrote (vite.config.ts, VANTREL_BUNDLED_MODULES).
"""
import argparse
import json
import os
import re
import sys

# Their code reaches the bundle as CSS the build generates (the base styles, the forms and animation plugins),
# so no module path names them.
CSS_GENERATORS = ["tailwindcss", "@tailwindcss/forms", "tailwindcss-animate"]
LICENCE_FILES = re.compile(r"^(licen[cs]e|copying)(\..*)?$", re.IGNORECASE)


def fail(message):
    print(f"copyright.py: {message}", file=sys.stderr)
    sys.exit(1)


def package_of(path, node_modules):
    """The package folder (under the last node_modules of the path) a module comes from, or None."""
    path = path.split("?", 1)[0].lstrip("\0")
    marker = os.sep + "node_modules" + os.sep
    at = path.rfind(marker)
    if at < 0 or not path.startswith(node_modules):
        return None
    parts = path[at + len(marker):].split(os.sep)
    name_parts = 2 if parts[0].startswith("@") else 1
    return path[: at + len(marker)] + os.sep.join(parts[:name_parts])


def licence_text(folder, name, licence):
    texts = [f for f in sorted(os.listdir(folder)) if LICENCE_FILES.match(f)]
    if not texts:
        # A package that ships no text of a licence Debian keeps (drizzle-orm, Apache-2.0): the system's copy.
        common = os.path.join("/usr/share/common-licenses", licence)
        if os.path.isfile(common):
            return f"{name} ships no licence text of its own. On Debian systems, the complete text of the\n" \
                   f"{licence} licence is in {common}."
        fail(f"{name}: no licence file in {folder}")
    with open(os.path.join(folder, texts[0]), encoding="utf-8", errors="replace") as f:
        return f.read().strip()


def formatted(text):
    """A licence text as a field's continuation lines: a space before each, " ." for a blank line."""
    return "\n".join(" " + line.rstrip() if line.strip() else " ." for line in text.splitlines())


def copyright_lines(text, name):
    found = []
    for line in text.splitlines():
        m = re.match(r"^\s*(?:Copyright|\(c\)|©)\s*(?:\(c\)|©)?\s*(.+)$", line, re.IGNORECASE)
        if m and re.search(r"\d{4}|[A-Za-z]{3}", m.group(1)) and "copyright notice" not in line.lower():
            found.append(m.group(1).strip())
    return found or [f"the authors of {name}"]


def files_paragraph(files, text, name, key, comment=None):
    """One Files paragraph: the files, the copyright lines found in their licence text, the licence's key."""
    lines = [f"Files: {files}", "Copyright: " + "\n ".join(copyright_lines(text, name)), f"License: {key}"]
    if comment:
        lines.append(f"Comment: {comment}")
    return lines + [""]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--modules", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    node_modules = os.path.join(root, "node_modules") + os.sep

    with open(args.modules, encoding="utf-8") as f:
        modules = [line.strip() for line in f if line.strip()]
    folders = {package_of(m, node_modules) for m in modules} - {None}
    folders |= {os.path.join(node_modules, name) for name in CSS_GENERATORS}

    packages = {}
    for folder in folders:
        with open(os.path.join(folder, "package.json"), encoding="utf-8") as f:
            meta = json.load(f)
        licence = meta.get("license")
        if not isinstance(licence, str) or not licence:
            fail(f"{meta['name']}: package.json names no licence")
        text = licence_text(folder, meta["name"], licence)
        packages.setdefault(meta["name"], []).append((meta["version"], licence, text))

    out = [
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
        "Upstream-Name: vantrel",
        "Comment: The executable embeds the user interface: the Roboto fonts and the code of the npm packages",
        " listed below, as the web build bundled them.",
        "",
        "Files: *",
        "Copyright: the Vantrel authors",
        "License: vantrel",
        "",
    ]
    licences = {}  # licence key -> text; a package's own text when it differs from the common one
    for font, file in (("Roboto", "LICENSE-roboto.txt"), ("Roboto Mono", "LICENSE-roboto-mono.txt")):
        with open(os.path.join(root, "web", "assets", "fonts", file), encoding="utf-8") as f:
            text = f.read().strip()
        key = f"OFL-1.1~{font.replace(' ', '-')}"
        licences[key] = text
        out += files_paragraph(f"web/assets/fonts/{font.lower().replace(' ', '-')}-*", text, font, key)
    for name in sorted(packages):
        for version, licence, text in sorted(packages[name]):
            key = f"{licence}~{name.replace('@', '').replace('/', '-')}"
            licences[key] = text
            comment = f"{name} {version}, bundled into the embedded user interface."
            out += files_paragraph(f"node_modules/{name}/*", text, name, key, comment)
    out += ["License: vantrel", formatted(OWN), ""]
    for key in sorted(licences):
        out += [f"License: {key}", formatted(licences[key]), ""]
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(out).rstrip("\n") + "\n")


# The repository states no licence of its own; the club's copy keeps its authors' terms.
OWN = """The source repository of Vantrel states no licence for its own files: all rights are kept by their
authors, who gave this copy to the club that installs it."""

if __name__ == "__main__":
    main()
