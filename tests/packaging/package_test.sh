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
  exec env VANTREL_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash "$0" "$BUILD"
fi
DATA_ID=com.vantrel-app.app  # the data folders' name
ID=com.vantrel_app.app       # the menu entry's id, its icons' and metainfo's
VERSION=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["version"])' "$ROOT/config/app.json")
CLUB_USER=vantrel-club-$$  # of this run alone, so two runs on one machine never share it
WORK=$(mktemp -d)
chmod 755 "$WORK"  # apt reads the package from here as its own user
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$WORK"; [[ $(id -u) != 0 ]] || userdel -r "$CLUB_USER" 2>/dev/null' EXIT
failures=0
pass() { echo "ok - $1"; }
fail() { echo "not ok - $1"; failures=$((failures + 1)); }
check() { if eval "$2"; then pass "$1"; else fail "$1"; fi; }
wait_for() { for _ in $(seq 1 "${2:-40}"); do eval "$1" && return; sleep 0.25; done; }
section() { echo; echo "# --- $1"; }

# The keys the page has written to its local storage under HOME.
stored_keys() {
  python3 - "$1/data/$DATA_ID/localstorage/vantrel_localhost_0.localstorage" <<'PY' 2>/dev/null
import sqlite3, sys
print("\n".join(k for (k,) in sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True).execute("select key from ItemTable")))
PY
}
window_id() { xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Vantrel".*/\1/p' | head -n1; }
window_class() { xprop -id "$1" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = "\([^"]*\)", "\([^"]*\)"$/\2/p'; }
entry_value() { sed -n "s/^$2=//p" "$1" | head -n1; }

# The process of the program whose HOME is $1 (the launcher of a menu entry does not wait for it).
program_pid() {
  local p
  for p in $(pgrep -x vantrel); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "HOME=$1" && echo "$p" && return
  done
}

# start_installed LABEL EXECUTABLE DESKTOP_ENTRY [menu]: starts it on fresh XDG folders (with "menu", from its menu
# entry through `gio launch`, as the desktop's menu does), sees its page load, its window grouped under the entry
# and no critical message on its standard error, ends it with SIGTERM.
start_installed() {
  local label=$1 exe=$2 entry=$3 how=${4:-} home="$WORK/home-$1"
  mkdir -p "$home"
  local pid
  if [[ $how == menu ]]; then
    env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
      NO_AT_BRIDGE=1 gio launch "$entry" >"$WORK/$label.out" 2>&1
    wait_for '[[ -n $(program_pid "$home") ]]' 80
    pid=$(program_pid "$home")
    check "$label: gio launch of the menu entry starts $exe" '[[ -n $pid && $(readlink "/proc/$pid/exe") == "$exe" ]]'
  else
    env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
      NO_AT_BRIDGE=1 "$exe" >"$WORK/$label.out" 2>&1 &
    pid=$!
  fi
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
  local rc
  if [[ $how == menu ]]; then
    # Not our child: its end is seen, not its exit code.
    wait_for '[[ ! -e /proc/$pid ]]' 80
    rc=$([[ -e /proc/$pid ]] && echo running || echo 0)
  else
    wait "$pid"
    rc=$?
  fi
  check "$label: SIGTERM ends it with exit code 0" '[[ $rc == 0 ]]'
  check "$label: no critical message on its standard error" '! grep -q CRITICAL "$WORK/$label.out"'
  [[ $rc == 0 ]] && ! grep -q CRITICAL "$WORK/$label.out" || tail -n 20 "$WORK/$label.out" | sed 's/^/#   /'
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
  '[[ $rc != 0 ]] && grep -q "needs Node.js 20.19 or later on 20, 22.13 or later on 22, or 24 or later" "$WORK/old-node.out" && grep -q "Install Node.js 22" "$WORK/old-node.out"'
(cd "$ROOT" && BUILD_DIR="$BUILD" bash scripts/setup.sh) >"$WORK/setup-again.out" 2>&1
rc=$?
check "a second set-up with nothing changed succeeds and touches nothing (no npm ci, no web build, no link)" \
  '[[ $rc == 0 && $(marks) == "$before" ]] && ! grep -q "Building the user interface" "$WORK/setup-again.out"'
[[ $(marks) == "$before" ]] || { echo "# before: $before"; echo "# after: $(marks)"; }

# What the package script's set-up would install on a machine with nothing: the build's packages, no test tool.
mkdir -p "$WORK/bare"
printf '#!/bin/sh\nexit 1\n' >"$WORK/bare/dpkg-query"
printf '#!/bin/sh\nexit 1\n' >"$WORK/bare/apt-get"
chmod +x "$WORK/bare/dpkg-query" "$WORK/bare/apt-get"
(cd "$ROOT" && PATH="$WORK/bare:$PATH" bash scripts/setup.sh --package) >"$WORK/bare.out" 2>&1
would=$(sed -n 's/^Installing Debian packages: //p' "$WORK/bare.out")
echo "# scripts/setup.sh --package would install: $would"
check "the package's set-up installs the build's packages and no test tool (no Chromium, LibreOffice, clang, GoogleTest)" \
  '[[ " $would " == *" libwebkit2gtk-4.1-dev "* && " $would " == *" cmake "* ]] &&
   ! grep -qwE "chromium|libreoffice-calc-nogui|clang|clang-tidy|libgtest-dev|webkit2gtk-driver|lintian|xvfb" <<<"$would"'

# The Node.js versions the set-up accepts are those every installed package's engines accept: the lowest of
# each line it takes must satisfy them all.
minimums=$(sed -n 's/^NODE_MINIMUMS="\(.*\)"$/\1/p' "$ROOT/scripts/setup.sh")
(cd "$ROOT" && node --input-type=module - $minimums) >"$WORK/engines.out" 2>&1 <<'JS'
import { readdirSync, readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';
const semver = createRequire(join(process.cwd(), 'package.json'))('semver');
const refused = [];
const walk = (folder) => {
  for (const name of readdirSync(folder)) {
    if (name.startsWith('.')) continue;
    const path = join(folder, name);
    if (name.startsWith('@')) { walk(path); continue; }
    if (!existsSync(join(path, 'package.json'))) continue;
    const { name: pkg, version, engines } = JSON.parse(readFileSync(join(path, 'package.json'), 'utf8'));
    for (const minimum of process.argv.slice(2))
      if (engines?.node && !semver.satisfies(minimum, engines.node)) refused.push(`${pkg}@${version} (node ${engines.node}) refuses ${minimum}`);
    if (existsSync(join(path, 'node_modules'))) walk(join(path, 'node_modules'));
  }
};
walk('node_modules');
console.log(refused.join('\n'));
process.exit(refused.length ? 1 : 0);
JS
check "every installed npm package accepts the Node.js versions the set-up accepts ($minimums)" '[[ $? == 0 && -n $minimums ]]'
sed 's/^/#   /' "$WORK/engines.out"

# --- 1. Installed into a scratch prefix -------------------------------------------------------------------------
section "cmake --install into a scratch prefix"
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.out" 2>&1
check "cmake --install succeeds" '[[ $? == 0 ]]'
expected="bin/vantrel
share/applications/$ID.desktop
share/doc/vantrel/changelog.gz
share/doc/vantrel/copyright
share/icons/hicolor/128x128/apps/$ID.png
share/icons/hicolor/256x256/apps/$ID.png
share/icons/hicolor/32x32/apps/$ID.png
share/icons/hicolor/scalable/apps/$ID.svg
share/metainfo/$ID.metainfo.xml"
installed=$(cd "$PREFIX" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
check "exactly the program, its menu entry, icons, metainfo, copyright and changelog are installed (no test program)" \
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
check "the menu entry's id is a valid application id, with no hyphen (appstreamcli: no cid-contains-hyphen)" \
  '! appstreamcli validate --pedantic --no-net "$PREFIX/share/metainfo/$ID.metainfo.xml" | grep -q cid-contains-hyphen &&
   [[ $(basename "$ENTRY" .desktop) != *-* ]]'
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
# In its own build folder (build-package), configured without the tests.
DEB=$(cd "$ROOT" && env -u BUILD_DIR bash scripts/package.sh 2>"$WORK/package.err" | tail -n1)
check "scripts/package.sh builds vantrel_${VERSION}_amd64.deb" '[[ $(basename "$DEB") == "vantrel_${VERSION}_amd64.deb" && -f $DEB ]]'
[[ -f $DEB ]] || tail -n 20 "$WORK/package.err" | sed 's/^/#   /'
check "the package's build folder holds the program alone: tests off, no test or benchmark executable" \
  'grep -qx "VANTREL_TESTS:BOOL=OFF" "$ROOT/build-package/CMakeCache.txt" && [[ -x $ROOT/build-package/vantrel ]] &&
   ! ls "$ROOT/build-package" | grep -qE "^vantrel(-probe|-testhost|-webkit-floor|_.*_tests?)$"'
dpkg-deb -c "$DEB" >"$WORK/listing.txt" 2>&1
echo "# the package holds:"
awk '$1 !~ /^d/ {print "#   " $NF}' "$WORK/listing.txt"
check "it holds /usr/bin/vantrel, the menu entry, the icons, the metainfo and its documents, and no test program" \
  '[[ $(awk '"'"'$1 !~ /^d/ {print $NF}'"'"' "$WORK/listing.txt" | sed "s|^\./usr/||" | LC_ALL=C sort) == "$expected" ]]'
depends=$(dpkg-deb -f "$DEB" Depends)
echo "# Depends: $depends"
check "its dependencies come from dpkg-shlibdeps (the GTK and WebKitGTK libraries)" \
  '[[ $depends == *libgtk-3-0* && $depends == *libwebkit2gtk-4.1-0* && $depends == *libsqlite3-0* ]]'
check "its dependencies name no -dev package" '! tr "," "\n" <<<"$depends" | grep -q -- "-dev\b"'
lintian --fail-on error --tag-display-limit 0 "$DEB" >"$WORK/lintian.out" 2>&1
rc=$?
check "lintian finds no error in it (its copyright, changelog, Maintainer, description)" '[[ $rc == 0 ]]'
sed 's/^/#   /' "$WORK/lintian.out"
check "its copyright file names the fonts and the bundled libraries with their licences" \
  'dpkg-deb --fsys-tarfile "$DEB" | tar -xO ./usr/share/doc/vantrel/copyright >"$WORK/copyright" &&
   for w in "Files: web/assets/fonts/roboto-\*" "License: OFL-1.1" "node_modules/react/" "node_modules/react-dom/" \
     "node_modules/zod/" "node_modules/drizzle-orm/" "node_modules/fflate/" "node_modules/@noble/hashes/" \
     "node_modules/tailwindcss/"; do grep -q -- "$w" "$WORK/copyright" || { echo "# missing: $w"; exit 1; }; done'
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
  start_installed package /usr/bin/vantrel "/usr/share/applications/$ID.desktop" menu

  # The README's backup, check and restore, run word for word as the club's account (an account of its own,
  # Debian's default umask 022, its home 0755): private files, a private scratch folder, two restores in a row.
  section "the README's backup and restore, as the club's account"
  userdel -r "$CLUB_USER" >/dev/null 2>&1
  useradd -m -s /bin/bash "$CLUB_USER" && chmod 755 "/home/$CLUB_USER"
  # The shell blocks of the README's section, in order: backup, check, restore.
  readme_block() {
    awk -v n="$1" '/^### Back up and restore/ {on=1; next} /^### / {on=0}
      on && /^```sh$/ {b++; inb=1; next} inb && /^```$/ {inb=0} on && inb && b==n' "$ROOT/README.md"
  }
  as_club() { runuser -u "$CLUB_USER" -- env -i HOME="/home/$CLUB_USER" PATH=/usr/bin:/bin bash -c "umask 022; $1"; }
  # What a first run leaves: the logbook with three outings, the preload database, the web view's store.
  as_club 'mkdir -p ~/.config/'"$DATA_ID"' ~/.local/share/'"$DATA_ID"'/localstorage && chmod 700 ~/.config/'"$DATA_ID"' ~/.local/share/'"$DATA_ID"' &&
    cd ~/.config/'"$DATA_ID"' && sqlite3 main.db "create table session(id integer primary key); insert into session values (1),(2),(3)" &&
    sqlite3 mydatabase.db "create table t(x)" &&
    sqlite3 ~/.local/share/'"$DATA_ID"'/localstorage/vantrel_localhost_0.localstorage "create table ItemTable(key text, value blob); insert into ItemTable values (\"clubOverview\", zeroblob(1))" &&
    chmod 600 main.db mydatabase.db ~/.local/share/'"$DATA_ID"'/localstorage/*'
  as_club "$(readme_block 1)"
  archive=$(ls /home/"$CLUB_USER"/vantrel-sauvegarde-*.tar.gz 2>/dev/null | head -n1)
  check "the backup line writes one archive, readable by the club's account alone (0600)" \
    '[[ -f $archive && $(stat -c %a "$archive") == 600 && $(stat -c %U "$archive") == "$CLUB_USER" ]]'
  # The README's example name stands for the club's own archive.
  example=$(readme_block 2 | grep -o 'vantrel-sauvegarde-[0-9a-z-]*\.tar\.gz' | head -n1)
  as_club "$(readme_block 2 | sed "s|$example|$(basename "$archive")|g")" >"$WORK/verif.out" 2>&1
  sed 's/^/#   /' "$WORK/verif.out"
  check "the check finds both databases and the store sound, and three outings, in a private scratch folder" \
    '[[ $(grep -c ": ok$" "$WORK/verif.out") == 3 && $(tail -n1 "$WORK/verif.out") == 3 ]] &&
     grep -q "^/tmp/tmp\.[A-Za-z0-9]*/" "$WORK/verif.out" && ! ls -d /tmp/vantrel-verif 2>/dev/null'
  restore() {
    local before
    before=$(date +%s)
    wait_for '[[ $(date +%s) != "$before" ]]' 20  # the aside folders are named to the second
    as_club "$(readme_block 3 | sed "s|$example|$(basename "$archive")|g")" >>"$WORK/restore.out" 2>&1
  }
  club_sessions() { as_club "sqlite3 ~/.config/$DATA_ID/main.db 'select count(*) from session'"; }
  as_club "sqlite3 ~/.config/$DATA_ID/main.db 'insert into session values (4)'"  # an outing after the backup
  restore
  restore
  echo "# after two restores:"; (cd "/home/$CLUB_USER" && find .config .local -maxdepth 3 | LC_ALL=C sort | sed 's/^/#   /')
  asides=$(ls -d /home/"$CLUB_USER"/.config/"$DATA_ID".avant-restauration-* 2>/dev/null)
  check "each restore brings back the backup's three outings" '[[ $(club_sessions) == 3 ]]'
  check "two restores leave two aside folders, side by side, nothing inside another" \
    '[[ $(wc -l <<<"$asides") == 2 ]] && ! ls -d /home/"$CLUB_USER"/.config/"$DATA_ID".avant-restauration-*/"$DATA_ID"* 2>/dev/null &&
     [[ $(ls -d /home/"$CLUB_USER"/.local/share/"$DATA_ID"/localstorage.avant-restauration-* | wc -l) == 2 ]]'
  check "nothing is lost: the first aside folder keeps the outing made after the backup" \
    '[[ $(as_club "sqlite3 $(head -n1 <<<"$asides")/main.db \"select count(*) from session\"") == 4 ]]'
  check "the restored and the aside data stay the club account's alone (folders 0700, files 0600)" \
    '[[ $(stat -c %a "/home/$CLUB_USER/.config/$DATA_ID" $asides "/home/$CLUB_USER/.local/share/$DATA_ID" | sort -u) == 700 &&
       $(stat -c %a "/home/$CLUB_USER/.config/$DATA_ID/main.db" "/home/$CLUB_USER/.local/share/$DATA_ID/localstorage/"* | sort -u) == 600 ]]'
  check "the README says how to close the full-screen window, with the menu's own words" \
    'grep -q "\"Fermer l'"'"'application\"" "$ROOT/README.md" && grep -q "Fermer l&apos;application" "$ROOT/web/shell/bottom-bar.tsx" &&
     grep -q "Alt+F4" "$ROOT/README.md" && grep -q "main.db. appears" "$ROOT/README.md"'
  userdel -r "$CLUB_USER" >/dev/null 2>&1
  apt-get -o DPkg::Lock::Timeout=900 remove -y -qq vantrel >"$WORK/apt-remove.out" 2>&1
  check "apt remove vantrel removes it and its files" \
    '[[ $? == 0 && ! -e /usr/bin/vantrel && ! -e /usr/share/applications/$ID.desktop && ! -e /usr/share/metainfo/$ID.metainfo.xml ]] &&
     ! dpkg-query -W -f="\${Status}" vantrel 2>/dev/null | grep -q "ok installed"'
fi

echo
echo "# $failures failure(s)"
[[ $failures == 0 ]]
