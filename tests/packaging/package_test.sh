#!/usr/bin/env bash
# Vantrel as a club gets it. First the set-up: with Debian 12's Node.js 18 it stops and says what to install; run
# again with nothing changed it does nothing. Then two halves:
#  1. `cmake --install` into a scratch prefix: the files and nothing of the tests, desktop-file-validate and
#     appstreamcli validate, the installed program started on fresh folders (its page loads, its window's class
#     is the menu entry's StartupWMClass, start at login names the installed program and its icon), SIGTERM.
#  2. The Debian package from scripts/package.sh: listed, its dependencies, installed with apt, /usr/bin/vantrel
#     started the same way, removed. That half needs root and apt; without them it is skipped and says so.
# Usage: package_test.sh BUILD_DIR   (runs its own Xvfb through xvfb-run)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:?build folder}" && pwd)
if [[ -z "${VANTREL_UNDER_XVFB:-}" ]]; then
  exec env VANTREL_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$BUILD"
fi
ID=com.vantrel-app.app
VERSION=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["version"])' "$ROOT/config/app.json")
WORK=$(mktemp -d)
chmod 755 "$WORK"  # apt reads the package from here as its own user
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$WORK"' EXIT
failures=0
pass() { echo "ok - $1"; }
fail() { echo "not ok - $1"; failures=$((failures + 1)); }
check() { if eval "$2"; then pass "$1"; else fail "$1"; fi; }
wait_for() { for _ in $(seq 1 "${2:-40}"); do eval "$1" && return; sleep 0.25; done; }
section() { echo; echo "# --- $1"; }

# The keys the page has written to its local storage under HOME.
stored_keys() {
  python3 - "$1/data/$ID/localstorage/vantrel_localhost_0.localstorage" <<'PY' 2>/dev/null
import sqlite3, sys
print("\n".join(k for (k,) in sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True).execute("select key from ItemTable")))
PY
}
window_id() { xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Vantrel".*/\1/p' | head -n1; }
window_class() { xprop -id "$1" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = "\([^"]*\)", "\([^"]*\)"$/\2/p'; }
entry_value() { sed -n "s/^$2=//p" "$1" | head -n1; }

# start_installed LABEL EXECUTABLE DESKTOP_ENTRY: starts it on fresh XDG folders, sees its page load and its
# window grouped under the entry, ends it with SIGTERM.
start_installed() {
  local label=$1 exe=$2 entry=$3 home="$WORK/home-$1"
  mkdir -p "$home"
  env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    NO_AT_BRIDGE=1 "$exe" >"$WORK/$label.out" 2>&1 &
  local pid=$!
  # Read while the web process writes it, the file can be briefly unreadable: once seen is enough.
  local loaded=no
  wait_for 'stored_keys "$home" | grep -qx clubOverview && loaded=yes' 480
  check "$label: the page loads (it stores the club's overview in its local storage)" '[[ $loaded == yes ]]'
  local id class
  id=$(window_id)
  class=$(window_class "$id")
  echo "# $label: window $id, class '$class', the entry's StartupWMClass '$(entry_value "$entry" StartupWMClass)'"
  check "$label: the window's class is the menu entry's StartupWMClass" \
    '[[ -n $class && $class == "$(entry_value "$entry" StartupWMClass)" ]]'
  kill -TERM "$pid"
  wait "$pid"
  local rc=$?
  check "$label: SIGTERM ends it with exit code 0" '[[ $rc == 0 ]]'
  [[ $rc == 0 ]] || tail -n 20 "$WORK/$label.out" | sed 's/^/#   /'
}

# --- 0. The set-up a club's build machine runs: a clear word on an old Node.js, nothing done twice ---------------
section "scripts/setup.sh"
mkdir -p "$WORK/old-node"
printf '#!/bin/sh\necho v18.19.0\n' >"$WORK/old-node/node"  # Debian 12's own Node.js
chmod +x "$WORK/old-node/node"
marks() { stat -c '%n %y' "$ROOT/node_modules/.vantrel-installed" "$ROOT/dist/index.html" "$BUILD/vantrel" 2>&1; }
(cd "$ROOT" && BUILD_DIR="$BUILD" bash scripts/setup.sh) >"$WORK/setup.out" 2>&1  # up to date first
check "the set-up succeeds" '[[ $? == 0 ]]'
before=$(marks)
(cd "$ROOT" && PATH="$WORK/old-node:$PATH" BUILD_DIR="$BUILD" bash scripts/setup.sh) >"$WORK/old-node.out" 2>&1
rc=$?
check "with Node.js 18 the set-up stops at once and says what to install" \
  '[[ $rc != 0 ]] && grep -q "needs Node.js 20.19 or later" "$WORK/old-node.out" && grep -q "Install Node.js 22" "$WORK/old-node.out"'
(cd "$ROOT" && BUILD_DIR="$BUILD" bash scripts/setup.sh) >"$WORK/setup-again.out" 2>&1
rc=$?
check "a second set-up with nothing changed succeeds and touches nothing (no npm ci, no web build, no link)" \
  '[[ $rc == 0 && $(marks) == "$before" ]] && ! grep -q "Building the user interface" "$WORK/setup-again.out"'
[[ $(marks) == "$before" ]] || { echo "# before: $before"; echo "# after: $(marks)"; }

# --- 1. Installed into a scratch prefix -------------------------------------------------------------------------
section "cmake --install into a scratch prefix"
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.out" 2>&1
check "cmake --install succeeds" '[[ $? == 0 ]]'
expected="bin/vantrel
share/applications/$ID.desktop
share/icons/hicolor/128x128/apps/$ID.png
share/icons/hicolor/256x256/apps/$ID.png
share/icons/hicolor/32x32/apps/$ID.png
share/icons/hicolor/scalable/apps/$ID.svg
share/metainfo/$ID.metainfo.xml"
installed=$(cd "$PREFIX" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
check "exactly the program, its menu entry, icons and metainfo are installed (no test program)" \
  '[[ $installed == "$expected" ]]'
[[ $installed == "$expected" ]] || diff <(echo "$expected") <(echo "$installed") | sed 's/^/#   /'
check "the icons have their folders' sizes" '[[ $(for s in 32 128 256; do
  identify -format "%wx%h " "$PREFIX/share/icons/hicolor/${s}x${s}/apps/$ID.png"; done) == "32x32 128x128 256x256 " ]]'
ENTRY="$PREFIX/share/applications/$ID.desktop"
desktop-file-validate "$ENTRY" >"$WORK/dfv.out" 2>&1
check "desktop-file-validate accepts the menu entry" '[[ $? == 0 && ! -s $WORK/dfv.out ]]'
sed 's/^/#   /' "$WORK/dfv.out"
appstreamcli validate --no-net "$PREFIX/share/metainfo/$ID.metainfo.xml" >"$WORK/as.out" 2>&1
check "appstreamcli validate accepts the metainfo" '[[ $? == 0 ]]'
sed 's/^/#   /' "$WORK/as.out"
check "the entry is named Vantrel, with a French comment, the icon and categories" \
  '[[ $(entry_value "$ENTRY" Name) == Vantrel && $(entry_value "$ENTRY" Comment) == "Carnet des sorties"* &&
     $(entry_value "$ENTRY" Icon) == "$ID" && -n $(entry_value "$ENTRY" Categories) &&
     $(entry_value "$ENTRY" Exec) == vantrel ]]'
check "the metainfo launches the menu entry" \
  'grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$PREFIX/share/metainfo/$ID.metainfo.xml"'
start_installed prefix "$PREFIX/bin/vantrel" "$ENTRY"

# Start at login from the installed place: the test build's page probe, put beside the installed program by hand
# (it is never installed), asks for it; from the build folder the entry names that build, without an icon.
section "start at login, installed and from the build folder"
cp "$BUILD/vantrel-probe" "$PREFIX/bin/vantrel-probe"
for place in installed build; do
  exe="$PREFIX/bin/vantrel-probe"
  [[ $place == build ]] && exe="$BUILD/vantrel-probe"
  home="$WORK/home-autostart-$place"
  mkdir -p "$home"
  env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    NO_AT_BRIDGE=1 VANTREL_TEST_PROBE="$ROOT/tests/desktop/window/autostart-probe.js" timeout 240 "$exe" \
    >"$WORK/autostart-$place.out" 2>&1
  echo "# $place: $(grep '^probe' "$WORK/autostart-$place.out")"
  auto="$home/config/autostart/Vantrel.desktop"
  check "$place: plugin:autostart|enable writes the entry, which names this program" \
    '[[ $(entry_value "$auto" Exec) == "\"$exe\" --flag1 --flag2" ]]'
  if [[ $place == installed ]]; then
    check "installed: the entry shows the menu entry's icon" '[[ $(entry_value "$auto" Icon) == "$(entry_value "$ENTRY" Icon)" ]]'
  else
    check "build: the entry has no icon, as before" '! grep -q "^Icon=" "$auto"'
  fi
  desktop-file-validate "$auto" >"$WORK/dfv-auto.out" 2>&1
  check "$place: desktop-file-validate accepts the start-at-login entry" '[[ $? == 0 && ! -s $WORK/dfv-auto.out ]]'
done

# --- 2. The Debian package -------------------------------------------------------------------------------------
section "the Debian package (scripts/package.sh)"
DEB=$(cd "$ROOT" && BUILD_DIR="$BUILD" bash scripts/package.sh 2>"$WORK/package.err" | tail -n1)
check "scripts/package.sh builds vantrel_${VERSION}_amd64.deb" '[[ $(basename "$DEB") == "vantrel_${VERSION}_amd64.deb" && -f $DEB ]]'
[[ -f $DEB ]] || tail -n 20 "$WORK/package.err" | sed 's/^/#   /'
dpkg-deb -c "$DEB" >"$WORK/listing.txt" 2>&1
echo "# the package holds:"
awk '$1 !~ /^d/ {print "#   " $NF}' "$WORK/listing.txt"
check "it holds /usr/bin/vantrel, the menu entry, the icons and the metainfo, and no test program" \
  '[[ $(awk '"'"'$1 !~ /^d/ {print $NF}'"'"' "$WORK/listing.txt" | sed "s|^\./usr/||" | LC_ALL=C sort) == "$expected" ]]'
depends=$(dpkg-deb -f "$DEB" Depends)
echo "# Depends: $depends"
check "its dependencies come from dpkg-shlibdeps (the GTK and WebKitGTK libraries)" \
  '[[ $depends == *libgtk-3-0* && $depends == *libwebkit2gtk-4.1-0* && $depends == *libsqlite3-0* ]]'
check "its dependencies name no -dev package" '! tr "," "\n" <<<"$depends" | grep -q -- "-dev\b"'
check "its fields: package vantrel, version $VERSION, architecture amd64" \
  '[[ $(dpkg-deb -f "$DEB" Package Version Architecture | tr "\n" " ") == "Package: vantrel Version: $VERSION Architecture: amd64 " ]]'

if [[ $(id -u) != 0 ]] || ! command -v apt-get >/dev/null; then
  echo "# SKIPPED: installing the package needs root and apt (the test command runs as root on CI)"
else
  # One install at a time on this machine; a package left by an interrupted run is removed first.
  exec 9>/var/lock/vantrel-package-test.lock
  flock 9
  if dpkg-query -W -f='${Status}' vantrel 2>/dev/null | grep -q "install ok installed"; then
    echo "# vantrel was installed before this test: removing it first"
    apt-get -o DPkg::Lock::Timeout=900 remove -y -qq vantrel >/dev/null 2>&1
  fi
  cp "$DEB" "$WORK/" && chmod 644 "$WORK/$(basename "$DEB")"
  (cd "$WORK" && DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
    --no-install-recommends "./$(basename "$DEB")") >"$WORK/apt-install.out" 2>&1
  check "apt install ./$(basename "$DEB") installs it" \
    '[[ $? == 0 ]] && dpkg-query -W -f="\${Status} \${Version}" vantrel | grep -qx "install ok installed $VERSION"'
  [[ -x /usr/bin/vantrel ]] || tail -n 20 "$WORK/apt-install.out" | sed 's/^/#   /'
  check "the menu entry is in /usr/share/applications" '[[ -f /usr/share/applications/$ID.desktop ]]'
  start_installed package /usr/bin/vantrel "/usr/share/applications/$ID.desktop"
  apt-get -o DPkg::Lock::Timeout=900 remove -y -qq vantrel >"$WORK/apt-remove.out" 2>&1
  check "apt remove vantrel removes it and its files" \
    '[[ $? == 0 && ! -e /usr/bin/vantrel && ! -e /usr/share/applications/$ID.desktop && ! -e /usr/share/metainfo/$ID.metainfo.xml ]] &&
     ! dpkg-query -W -f="\${Status}" vantrel 2>/dev/null | grep -q "ok installed"'
fi

echo
echo "# $failures failure(s)"
[[ $failures == 0 ]]
