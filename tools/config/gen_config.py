#!/usr/bin/env python3
"""Build-time generator: config/app.json as the C++ function generated_context().

Checks every constant that could be invalid (the version as a semantic version, the identifier, the window labels,
the development address, the preload list, the icon) and fails the build with a clear message, so the running
program never has to. Writes its output only when it changed.

    gen_config.py --config config/app.json --root SOURCE_DIR --out generated/app_context.cpp
"""
import argparse
import json
import re
import struct
import sys
import urllib.parse
import zlib
from pathlib import Path

# The official semantic-versioning grammar (semver.org), anchored.
SEMVER = re.compile(
    r"^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)"
    r"(?:-((?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?"
    r"(?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$"
)
IDENTIFIER = re.compile(r"^[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+$")
WINDOW_LABEL = re.compile(r"^[a-zA-Z0-9\-/:_]+$")

# JSON key of a window -> (C++ member, kind). Kinds: s text, b boolean, f number, os/of optional, j JSON.
WINDOW_FIELDS = {
    "label": ("label", "s"), "create": ("create", "b"), "url": ("url", "s"), "userAgent": ("user_agent", "os"),
    "dragDropEnabled": ("drag_drop_enabled", "b"), "center": ("center", "b"), "x": ("x", "of"), "y": ("y", "of"),
    "width": ("width", "f"), "height": ("height", "f"), "minWidth": ("min_width", "of"),
    "minHeight": ("min_height", "of"), "maxWidth": ("max_width", "of"), "maxHeight": ("max_height", "of"),
    "resizable": ("resizable", "b"), "maximizable": ("maximizable", "b"), "minimizable": ("minimizable", "b"),
    "closable": ("closable", "b"), "title": ("title", "s"), "fullscreen": ("fullscreen", "b"),
    "focus": ("focus", "b"), "transparent": ("transparent", "b"), "maximized": ("maximized", "b"),
    "visible": ("visible", "b"), "decorations": ("decorations", "b"), "alwaysOnBottom": ("always_on_bottom", "b"),
    "alwaysOnTop": ("always_on_top", "b"), "visibleOnAllWorkspaces": ("visible_on_all_workspaces", "b"),
    "contentProtected": ("content_protected", "b"), "skipTaskbar": ("skip_taskbar", "b"),
    "theme": ("theme", "os"), "titleBarStyle": ("title_bar_style", "i"), "hiddenTitle": ("hidden_title", "b"),
    "acceptFirstMouse": ("accept_first_mouse", "b"), "tabbingIdentifier": ("tabbing_identifier", "os"),
    "additionalBrowserArgs": ("additional_browser_args", "os"), "shadow": ("shadow", "b"),
    "windowEffects": ("window_effects", "j"), "incognito": ("incognito", "b"), "parent": ("parent", "os"),
    "proxyUrl": ("proxy_url", "os"), "zoomHotkeysEnabled": ("zoom_hotkeys_enabled", "b"),
    "browserExtensionsEnabled": ("browser_extensions_enabled", "b"),
}


class ConfigError(Exception):
    pass


def fail(message):
    raise ConfigError(message)


def cpp_string(text):
    out = ['"']
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 0x20 <= byte < 0x7F and ch != "?":
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def require(obj, key, kind, where):
    if key not in obj:
        fail(f"{where}: missing \"{key}\"")
    value = obj[key]
    if not isinstance(value, kind) or (kind is int and isinstance(value, bool)):
        fail(f"{where}: \"{key}\" must be {kind.__name__}")
    return value


def check_version(text):
    match = SEMVER.match(text)
    if not match:
        fail(f"version \"{text}\" is not a semantic version (major.minor.patch[-pre][+build])")
    return int(match[1]), int(match[2]), int(match[3]), match[4] or "", match[5] or ""


def check_label_pattern(label):
    # The grant compiles each window label as a glob; an unclosed "[" would not compile.
    depth = 0
    for ch in label:
        if ch == "[":
            depth += 1
        elif ch == "]" and depth:
            depth -= 1
    if depth:
        fail(f"window label \"{label}\" does not compile as a window pattern")


def check_address(text):
    parts = urllib.parse.urlsplit(text)
    if parts.scheme not in ("http", "https") or not parts.hostname:
        fail(f"development address \"{text}\" is not a web address")
    try:
        parts.port
    except ValueError:
        fail(f"development address \"{text}\" has an invalid port")


def decode_png_rgba(path):
    """Decodes an 8-bit RGB/RGBA non-interlaced PNG to RGBA bytes; fails on anything else."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, ctype = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if ctype == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif ctype == b"IDAT":
            idat += body
        pos += 12 + length
    if header is None:
        fail(f"{path}: no IHDR")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        fail(f"{path}: the window icon must be an 8-bit RGB or RGBA PNG without interlacing")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
            elif kind != 0:
                fail(f"{path}: unknown PNG filter {kind}")
        rows.append(bytes(line))
        prev = line
    pixels = b"".join(rows)
    if channels == 3:
        pixels = b"".join(pixels[i:i + 3] + b"\xff" for i in range(0, len(pixels), 3))
    return width, height, pixels


def optional_text(value):
    return "std::nullopt" if value is None else f"std::string({cpp_string(value)})"


def window_lines(index, window):
    where = f"window {index}"
    if not isinstance(window, dict):
        fail(f"{where}: must be an object")
    lines = [f"  {{\n    WindowConfig w;"]
    for key, value in window.items():
        if key not in WINDOW_FIELDS:
            fail(f"{where}: unknown field \"{key}\"")
        member, kind = WINDOW_FIELDS[key]
        if kind == "s":
            if not isinstance(value, str):
                fail(f"{where}: \"{key}\" must be a text")
            lines.append(f"    w.{member} = {cpp_string(value)};")
        elif kind == "b":
            if not isinstance(value, bool):
                fail(f"{where}: \"{key}\" must be true or false")
            lines.append(f"    w.{member} = {'true' if value else 'false'};")
        elif kind in ("f", "of"):
            if value is None and kind == "of":
                continue
            if isinstance(value, bool) or not isinstance(value, (int, float)) or value < 0:
                fail(f"{where}: \"{key}\" must be a number of at least 0")
            lines.append(f"    w.{member} = {float(value)!r};")
        elif kind == "i":
            if not isinstance(value, int) or isinstance(value, bool):
                fail(f"{where}: \"{key}\" must be a whole number")
            lines.append(f"    w.{member} = {value};")
        elif kind == "os":
            if value is not None and not isinstance(value, str):
                fail(f"{where}: \"{key}\" must be a text or null")
            lines.append(f"    w.{member} = {optional_text(value)};")
        elif kind == "j":
            if value is not None:
                lines.append(f"    w.{member} = nlohmann::json::parse({cpp_string(json.dumps(value))});")
    label = window.get("label", "main")
    if not WINDOW_LABEL.match(label):
        fail(f"window label \"{label}\" may hold only letters, digits and - / : _")
    check_label_pattern(label)
    if window.get("width", 800) <= 0 or window.get("height", 600) <= 0:
        fail(f"{where}: width and height must be positive")
    lines.append("    ctx.config.application.windows.push_back(std::move(w));\n  }")
    return label, lines


def generate(config, root):
    out = []
    emit = out.append
    identifier = require(config, "identifier", str, "app.json")
    if not IDENTIFIER.match(identifier):
        fail(f"identifier \"{identifier}\" must be in reverse-domain form (letters, digits, hyphens, dots)")
    product = require(config, "productName", str, "app.json")
    if not product.strip():
        fail("productName must not be empty")
    executable = config.get("mainExecutableName", product)
    version_text = require(config, "version", str, "app.json")
    major, minor, patch, pre, build = check_version(version_text)

    application = require(config, "application", dict, "app.json")
    windows = require(application, "windows", list, "application")
    security = application.get("security", {})
    build_settings = require(config, "build", dict, "app.json")
    address = build_settings.get("developmentAddress")
    if address is not None:
        check_address(address)
    frontend = require(build_settings, "frontendFolder", str, "build")
    packaging = require(config, "packaging", dict, "app.json")
    icons = require(packaging, "icons", list, "packaging")
    for icon in icons:
        if not isinstance(icon, str) or not (root / icon).is_file():
            fail(f"packaging: icon file \"{icon}\" is missing")
    window_icon = require(packaging, "windowIcon", str, "packaging")
    width, height, pixels = decode_png_rgba(root / window_icon)
    services = require(config, "services", dict, "app.json")
    sql = services.get("sql")
    if sql is not None:
        preload = require(sql, "preload", list, "services.sql")
        for item in preload:
            if not isinstance(item, str) or not item.startswith("sqlite:") or len(item) <= len("sqlite:"):
                fail(f"services.sql.preload: \"{item}\" is not a connection string \"sqlite:<file>\"")
    package = require(config, "package", dict, "app.json")
    package_name = require(package, "name", str, "package")
    authors = require(package, "authors", str, "package")
    description = require(package, "description", str, "package")

    emit("// Generated by tools/config from config/app.json; do not edit.")
    emit('#include "context/app_context.h"\n')
    emit("namespace {\n")
    emit(f"// {window_icon}, {width} x {height}, decoded to RGBA when the program was built.")
    emit(f"const unsigned char window_icon_rgba[{len(pixels)}] = {{")
    for i in range(0, len(pixels), 24):
        emit("    " + ",".join(str(b) for b in pixels[i:i + 24]) + ",")
    emit("};\n")
    emit(f"constexpr std::string_view kAuthors = {cpp_string(authors)};")
    emit(f"constexpr std::string_view kDescription = {cpp_string(description)};")
    emit(f"constexpr std::string_view kPackageName = {cpp_string(package_name)};\n")
    emit("}  // namespace\n")
    emit("namespace vantrel::context {\n")
    emit("AppContext generated_context() {")
    emit("  AppContext ctx;")
    emit(f"  ctx.config.product_name = {cpp_string(product)};")
    emit(f"  ctx.config.main_executable_name = {cpp_string(executable)};")
    emit(f"  ctx.config.version = {cpp_string(version_text)};")
    emit(f"  ctx.config.identifier = {cpp_string(identifier)};")
    labels = set()
    for index, window in enumerate(windows):
        label, lines = window_lines(index, window)
        if label in labels:
            fail(f"window label \"{label}\" is used twice")
        labels.add(label)
        out.extend(lines)
    emit("  auto& security = ctx.config.application.security;")
    for key, member in (("contentSecurityPolicy", "content_security_policy"),
                        ("developmentContentSecurityPolicy", "development_content_security_policy")):
        emit(f"  security.{member} = {optional_text(security.get(key))};")
    emit(f"  security.freeze_prototype = {str(bool(security.get('freezePrototype', False))).lower()};")
    emit(f"  security.keep_served_pages_unadjusted = "
         f"{str(bool(security.get('keepServedPagesUnadjusted', False))).lower()};")
    asset = security.get("assetProtocol", {})
    emit(f"  security.asset_protocol.enabled = {str(bool(asset.get('enabled', False))).lower()};")
    for path in asset.get("allowedPaths", []):
        emit(f"  security.asset_protocol.allowed_paths.push_back({cpp_string(path)});")
    emit(f"  security.pattern = {cpp_string(security.get('pattern', 'brownfield'))};")
    for capability in security.get("inlineCapabilities", []):
        emit(f"  security.inline_capabilities.push_back({cpp_string(capability)});")
    if application.get("trayIcon") is not None:
        emit(f"  ctx.config.application.tray_icon = nlohmann::json::parse({cpp_string(json.dumps(application['trayIcon']))});")
    emit(f"  ctx.config.application.global_api_object = {str(bool(application.get('globalApiObject', False))).lower()};")
    emit(f"  ctx.config.build.development_address = {optional_text(address)};")
    emit(f"  ctx.config.build.frontend_folder = {cpp_string(frontend)};")
    for icon in icons:
        emit(f"  ctx.config.packaging.icons.push_back({cpp_string(icon)});")
    for name, settings in services.items():
        emit(f"  ctx.config.services.emplace({cpp_string(name)}, nlohmann::json::parse({cpp_string(json.dumps(settings))}));")
    emit("  ctx.embedded_files = &embedded_web_files();")
    emit("  ctx.package.name = *ctx.config.product_name;")
    emit(f"  ctx.package.version = SemanticVersion{{{major}, {minor}, {patch}, {cpp_string(pre)}, {cpp_string(build)}}};")
    emit("  ctx.package.authors = kAuthors;")
    emit("  ctx.package.description = kDescription;")
    emit("  ctx.package.package_name = kPackageName;")
    emit(f"  ctx.default_window_icon = WindowIcon{{std::span<const unsigned char>(window_icon_rgba), {width}, {height}}};")
    emit("  ctx.authority = std::make_shared<const PermissionAuthority>(permission_manifests(), command_grant());")
    emit("  return ctx;")
    emit("}\n")
    emit("}  // namespace vantrel::context")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True, type=Path)
    parser.add_argument("--root", required=True, type=Path)
    parser.add_argument("--out", required=True, type=Path)
    args = parser.parse_args()
    try:
        config = json.loads(args.config.read_text(encoding="utf-8"))
        text = generate(config, args.root)
    except ConfigError as error:
        print(f"{args.config}: {error}", file=sys.stderr)
        return 1
    except json.JSONDecodeError as error:
        print(f"{args.config}: not JSON: {error}", file=sys.stderr)
        return 1
    if args.out.exists() and args.out.read_text(encoding="utf-8") == text:
        return 0
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
