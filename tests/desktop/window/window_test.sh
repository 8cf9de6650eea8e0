#!/usr/bin/env bash
# The real window under Xvfb, with temporary XDG folders: start, paint, a second start that brings it forward,
# commands, local storage, exit codes.
# Usage: window_test.sh BUILD_DIR   (runs its own Xvfb through xvfb-run when DISPLAY is not set)
set -uo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
if [[ -z "${VANTREL_UNDER_XVFB:-}" ]]; then
  exec env VANTREL_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$BUILD"
fi

WORK=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$WORK"' EXIT
failures=0
pass() { echo "ok - $1"; }
fail() { echo "not ok - $1"; failures=$((failures + 1)); }
check() { if eval "$2"; then pass "$1"; else fail "$1"; fi; }

# A fresh home with its XDG folders; prints the folder.
fresh_home() {
  local dir="$WORK/$1"
  mkdir -p "$dir"
  echo "$dir"
}
run_in() {  # run_in HOME_DIR COMMAND... (foreground)
  local dir=$1; shift
  env HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" \
      NO_AT_BRIDGE=1 "$@"
}
run_bg() {  # run_bg HOME_DIR COMMAND... : in the background, $! is the program itself
  local dir=$1; shift
  exec env HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" \
      NO_AT_BRIDGE=1 "$@"
}
vantrel_window_exists() { xwininfo -root -tree 2>/dev/null | grep -q '"Vantrel"'; }
# The names of the windows on the root, the top of the stack first.
stacking() { xwininfo -root -children 2>/dev/null | sed -n 's/^ *0x[0-9a-f]* "\([^"]*\)".*/\1/p'; }
on_top() { [[ $(stacking | grep -m1 -x -e "$1" -e "$2") == "$1" ]]; }  # on_top A B: A is above B
wait_for() { for _ in $(seq 1 40); do eval "$1" && return; sleep 0.25; done; }
json_field() { python3 -c 'import json,sys; print(json.loads(sys.argv[1]).get(sys.argv[2]))' "$1" "$2"; }

# --- 1. The product starts, shows its window and paints the page; a second start ends at once -------------
H=$(fresh_home product)
run_bg "$H" "$BUILD/vantrel" --flag1 --flag2 >"$WORK/first.out" 2>&1 &
first=$!
painted=no
for _ in $(seq 1 60); do
  sleep 0.25
  vantrel_window_exists || continue
  import -window root "$WORK/shot.png" 2>/dev/null || continue
  # A painted page is not one flat colour: the UI draws text and controls over its background.
  deviation=$(convert "$WORK/shot.png" -crop 800x600+0+0 -format '%[fx:standard_deviation]' info: 2>/dev/null)
  if python3 -c "import sys; sys.exit(0 if float('${deviation:-0}') > 0.01 else 1)"; then painted=yes; break; fi
done
check "the window opens and the page is painted (--flag1 --flag2 change nothing)" '[[ $painted == yes ]]'
check "mydatabase.db exists in \$APPCONFIG once the window is up" '[[ -f $H/config/com.vantrel-app.app/mydatabase.db ]]'
check "the web view keeps its data in \$APPLOCALDATA" '[[ -d $H/data/com.vantrel-app.app ]]'
web_process_environ() {  # the environment of the first web process below PID, one entry a line
  local p
  for p in $(pgrep -P "$1"); do
    if [[ $(cat /proc/$p/comm 2>/dev/null) == WebKitWebProces* ]]; then tr '\0' '\n' <"/proc/$p/environ"; return; fi
    web_process_environ "$p" && return
  done
  return 1
}
check "the web process paints on the CPU" 'web_process_environ $first | grep -qx WEBKIT_SKIA_ENABLE_CPU_RENDERING=1'
check "the process keeps its name: pgrep -x vantrel finds it" 'pgrep -x vantrel | grep -qx "$first"'
check "ps shows it as vantrel" '[[ $(ps -o comm= -p $first) == vantrel ]]'

# A second start, as a menu click with its launcher's startup id, brings the first one's window forward.
xmessage -geometry +0+0 "a window over Vantrel's" >/dev/null 2>&1 &
cover=$!
wait_for 'on_top xmessage Vantrel'
check "another window covers Vantrel's" 'on_top xmessage Vantrel'
run_in "$H" env DESKTOP_STARTUP_ID="window-test-launch-1_TIME42" timeout 10 "$BUILD/vantrel" \
  >"$WORK/second.out" 2>&1
second_rc=$?
check "a second start for the same user ends at once with 0" '[[ $second_rc == 0 ]]'
check "the second start says why it ended" 'grep -q "already running.*brought forward" "$WORK/second.out"'
wait_for 'on_top Vantrel xmessage'
check "the first instance's window comes forward, above the other window" 'on_top Vantrel xmessage'
startup_id_of_first() {  # the startup id on the first one's client leader, where GTK records the one it took
  local id leader
  id=$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "Vantrel".*/\1/p' | head -n1)
  leader=$(xprop -id "$id" WM_CLIENT_LEADER 2>/dev/null | awk '{print $NF}')
  xprop -id "$leader" _NET_STARTUP_ID 2>/dev/null | sed -n 's/^_NET_STARTUP_ID(UTF8_STRING) = "\(.*\)"$/\1/p'
}
check "the launcher's startup id reached it, so a desktop lets it take the focus" \
  '[[ $(startup_id_of_first) == window-test-launch-1_TIME42 ]]'
check "the first instance is left running, with its one window" \
  'kill -0 $first 2>/dev/null && [[ $(stacking | grep -cx Vantrel) == 1 ]]'
kill $cover 2>/dev/null; wait $cover 2>/dev/null
kill $first 2>/dev/null; wait $first 2>/dev/null
for _ in $(seq 1 20); do vantrel_window_exists || break; sleep 0.25; done

# --- 2. The page, the bridge and the grant, through the test build's page probe ---------------------------
H=$(fresh_home probe)
run_in "$H" env VANTREL_TEST_PROBE="$HERE/first-run-probe.js" timeout 120 "$BUILD/vantrel-probe" \
  >"$WORK/probe1.out" 2>"$WORK/probe1.err"
rc=$?
result=$(sed -n 's/^probe: //p' "$WORK/probe1.out")
echo "# first run: $result"
check "closing the window through plugin:window|close ends the process with 0" '[[ $rc == 0 ]]'
check "the page runs at the app origin" '[[ $(json_field "$result" origin) == vantrel://localhost ]]'
check "the host flag is set" '[[ $(json_field "$result" flag) == True ]]'
check "the bridge carries the label main and no readable key" \
  'python3 -c "import json,sys; r=json.loads(sys.argv[1]); sys.exit(0 if r[\"label\"]==\"main\" and r[\"visibleBridgeKeys\"]==[\"invoke\",\"label\"] else 1)" "$result"'
check "a granted command answers (plugin:sql|load)" '[[ $(json_field "$result" load) == sqlite:main.db ]]'
check "the demo's generator, loaded on demand, is served as a script" \
  'python3 -c "import json,sys; s=json.loads(sys.argv[1])[\"lazyScripts\"]; sys.exit(0 if any(x[\"name\"].startswith(\"./demo-data-\") and x[\"bytes\"]>100000 for x in s) and all(x[\"status\"]==200 and \"javascript\" in (x[\"type\"] or \"\") for x in s) else 1)" "$result"'
check "a command outside the grant is refused with its text" \
  '[[ $(json_field "$result" setTitleError) == "Command plugin:window|set_title not allowed by ACL" ]]'
check "navigation away from the app origin is refused" \
  '[[ $(json_field "$result" originAfterNavigation) == vantrel://localhost ]]'
check "main.db holds the host migration's table users" \
  'python3 -c "import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); sys.exit(0 if c.execute(\"select count(*) from sqlite_master where name=\x27users\x27\").fetchone()[0]==1 else 1)" "$H/config/com.vantrel-app.app/main.db"'
check "mydatabase.db was created without tables" \
  'python3 -c "import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); sys.exit(0 if c.execute(\"select count(*) from sqlite_master\").fetchone()[0]==0 else 1)" "$H/config/com.vantrel-app.app/mydatabase.db"'

run_in "$H" env VANTREL_TEST_PROBE="$HERE/second-run-probe.js" timeout 120 "$BUILD/vantrel-probe" \
  >"$WORK/probe2.out" 2>"$WORK/probe2.err"
rc=$?
result=$(sed -n 's/^probe: //p' "$WORK/probe2.out")
echo "# second run: $result"
check "local storage survives a restart" '[[ $(json_field "$result" storedBefore) == "kept across restarts" ]]'
check "a label no window has is not found" '[[ $(json_field "$result" closeOther) == "window not found" ]]'
check "arguments that are not an object close nothing" \
  '[[ $(json_field "$result" closeArray) == "invalid args \`label\` for command \`close\`: invalid type: expected an object of arguments" ]]'
check "a body nested past the limit is refused with its text" \
  '[[ $(json_field "$result" deep) == "the request body is nested deeper than 1000 levels" ]]'
check "a body past the size limit is refused with its text" \
  '[[ $(json_field "$result" large) == "the request body is larger than the limit of 268435456 bytes" ]]'
check "the body past the size limit wrote nothing" '[[ ! -e $H/Downloads/large.bin ]]'
check "a wrong key ends the request quietly with 204" '[[ $(json_field "$result" wrongKey) == 204 ]]'
check "the setup hook added start at login (is_enabled answers, false on a fresh account)" \
  '[[ $(json_field "$result" autostart) == False ]]'
check "the second run also ends with 0 when its window closes" '[[ $rc == 0 ]]'

# --- 3. Whatever ends the window, the exit steps run and the exit code is 0 ------------------------------------
# SIGTERM and SIGINT close the window as its close button does. Clean closing of the pools removes the WAL file.
for signal in TERM INT; do
  H=$(fresh_home "signal-$signal")
  run_bg "$H" env VANTREL_TEST_PROBE="$HERE/idle-probe.js" "$BUILD/vantrel-probe" >"$WORK/$signal.out" 2>&1 &
  pid=$!
  for _ in $(seq 1 240); do grep -q '^probe: ' "$WORK/$signal.out" && break; sleep 0.25; done
  wal="$H/config/com.vantrel-app.app/mydatabase.db-wal"
  [[ -e $wal ]] || echo "# SIG$signal: no WAL file while running"
  kill -s "$signal" $pid
  wait $pid
  rc=$?
  check "SIG$signal ends the process with 0" '[[ $rc == 0 ]]'
  check "SIG$signal runs the exit steps (the pools close, the WAL file goes)" \
    'grep -q "^exit: " "$WORK/$signal.out" && [[ ! -e $wal ]]'
done

# Commands in flight at close, one of them endless: answered on the main thread or not at all, exit in bounded time.
H=$(fresh_home busy)
run_in "$H" env VANTREL_TEST_PROBE="$HERE/busy-probe.js" timeout 120 "$BUILD/vantrel-probe" \
  >"$WORK/busy.out" 2>"$WORK/busy.err"
rc=$?
echo "# busy run: $(grep '^exit: ' "$WORK/busy.out")"
check "closing with an endless statement in flight ends the process with 0" '[[ $rc == 0 ]]'
check "no answer is finished off the main thread" 'grep -q "^exit: .*, 0 were finished off the main thread" "$WORK/busy.out"'
check "the web engine reports nothing amiss at exit" '! grep -Eq "CRITICAL|WARNING" "$WORK/busy.err"'
if [[ $rc != 0 ]] || ! grep -q '^exit: ' "$WORK/busy.out"; then
  echo "# busy run ended with $rc; the end of its output and errors:"
  tail -n 5 "$WORK/busy.out" | sed 's/^/#   /'
  tail -n 20 "$WORK/busy.err" | sed 's/^/#   /'
fi
run_in "$H" env VANTREL_TEST_PROBE="$HERE/close-probe.js" timeout 120 "$BUILD/vantrel-probe" \
  >"$WORK/after-busy.out" 2>&1
rc=$?
check "the next start is not refused as already running" \
  '[[ $rc == 0 ]] && grep -q "^probe: " "$WORK/after-busy.out" && ! grep -q "already running" "$WORK/after-busy.out"'

# --- 4. Start-up failures end with 101 and a report, before any window ----------------------------------------
H=$(fresh_home nodisplay)
run_in "$H" env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$BUILD/vantrel" >"$WORK/nodisplay.out" 2>&1
rc=$?
check "without a display the exit code is 101" '[[ $rc == 101 ]]'
check "without a display the report names it" 'grep -q "cannot open the display" "$WORK/nodisplay.out"'

H=$(fresh_home nofolder)
touch "$H/config"  # a file where the config folder should be: $APPCONFIG cannot be created
run_in "$H" timeout 10 "$BUILD/vantrel" >"$WORK/nofolder.out" 2>&1
rc=$?
check "without a config folder the exit code is 101" '[[ $rc == 101 ]]'
check "without a config folder the report says so" 'grep -q "app config dir" "$WORK/nofolder.out"'
check "without a config folder no window was left" '! vantrel_window_exists'

H=$(fresh_home baddb)
mkdir -p "$H/config/com.vantrel-app.app/mydatabase.db"  # a folder: the preload database cannot be opened
run_in "$H" timeout 10 "$BUILD/vantrel" >"$WORK/baddb.out" 2>&1
rc=$?
check "an unopenable mydatabase.db ends with 101" '[[ $rc == 101 ]]'
check "its report names the failure to run the application" 'grep -q "error while running the application" "$WORK/baddb.out"'

# --- 4. File writes from the page stay in the Downloads folder ------------------------------------------------
H=$(fresh_home files)
mkdir -p "$H/Downloads" "$H/outside" "$H/config/com.vantrel-app.app"
echo "the user's own" >"$H/.bashrc"
ln -s "$H/outside" "$H/Downloads/linkdir"
ln -s "$H/.bashrc" "$H/Downloads/bashrc-link"
sed "s|@HOME@|$H|g" "$HERE/files-probe.js" >"$WORK/files-probe.js"
(umask 022; run_in "$H" env VANTREL_TEST_PROBE="$WORK/files-probe.js" timeout 120 "$BUILD/vantrel-probe" \
  >"$WORK/files.out" 2>"$WORK/files.err")
result=$(sed -n 's/^probe: //p' "$WORK/files.out")
echo "# file writes: $result"
check "an export by name with base folder 7 lands in Downloads" \
  '[[ $(json_field "$result" export) == written && -f $H/Downloads/export.csv ]]'
check "an absolute path without a base folder is refused" \
  '[[ $(json_field "$result" bashrc) == "forbidden path: $H/.bashrc" ]]'
check "the database cannot be written by its path" \
  '[[ $(json_field "$result" database) == "forbidden path: $H/config/com.vantrel-app.app/main.db" ]]'
check "a folder link out of Downloads is not followed" \
  '[[ $(json_field "$result" linkedFolder) == *"Invalid cross-device link (os error 18)" && -z $(ls -A "$H/outside") ]]'
check "a file link out of Downloads is not followed when appending" \
  '[[ $(json_field "$result" linkedFile) == *"(os error 18)" && $(cat "$H/.bashrc") == "the user'"'"'s own" ]]'
check "a setuid mode is cut to the permission bits" \
  '[[ $(json_field "$result" setuid) == written && $(stat -c %a "$H/Downloads/setuid.csv") == 755 ]]'

echo "# $failures failure(s)"
[[ $failures == 0 ]]
