#!/usr/bin/env bash
# The real window under Xvfb, with temporary XDG folders: start, paint, a second start that brings it forward,
# commands, local storage, exit codes, and clients that must not hold the window up.
# Usage: window_test.sh BUILD_DIR   (runs its own Xvfb through xvfb-run when DISPLAY is not set)
set -uo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
if [[ -z "${VANTREL_UNDER_XVFB:-}" ]]; then
  # -noreset: a server that resets when its last client leaves drops a window that connects meanwhile, and each
  # window here is started as the one before ends.
  exec env VANTREL_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash "$0" "$BUILD"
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
# The web inspector's variables in the session must open no debugging server in the product.
inspector_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
inspector_http_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
run_bg "$H" env WEBKIT_INSPECTOR_SERVER="127.0.0.1:$inspector_port" \
  WEBKIT_INSPECTOR_HTTP_SERVER="127.0.0.1:$inspector_http_port" "$BUILD/vantrel" --flag1 --flag2 >"$WORK/first.out" 2>&1 &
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
check "the web process gets no inspector variable" '! web_process_environ $first | grep -q "^WEBKIT_INSPECTOR"'
process_tree() { local p; echo "$1"; for p in $(pgrep -P "$1"); do process_tree "$p"; done; }
listening_in_tree() {  # the listening TCP and UDP sockets of the process tree below PID, one a line
  local p
  for p in $(process_tree "$1"); do ss -Hlntup 2>/dev/null | grep "pid=$p," ; done
}
check "the window and its web processes listen on no socket" '[[ -z $(listening_in_tree $first) ]]'
check "nothing answers on the inspector ports" \
  '! (exec 3<>/dev/tcp/127.0.0.1/$inspector_port) 2>/dev/null && ! (exec 3<>/dev/tcp/127.0.0.1/$inspector_http_port) 2>/dev/null'
check "the web view's data folder is the user's alone (0700)" '[[ $(stat -c %a "$H/data/com.vantrel-app.app") == 700 ]]'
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
for _ in $(seq 1 40); do vantrel_window_exists || break; sleep 0.25; done

# --- 2. The page, the bridge and the grant, through the test build's page probe ---------------------------
H=$(fresh_home probe)
# A data folder an earlier build left open to others (0755, its files 0644) is tightened before the web view runs.
mkdir -p "$H/data/com.vantrel-app.app/localstorage"
chmod 0755 "$H/data/com.vantrel-app.app"
echo "an earlier store" >"$H/data/com.vantrel-app.app/localstorage/earlier"
chmod 0644 "$H/data/com.vantrel-app.app/localstorage/earlier"
cat "$HERE/../../support/prototype-traps.js" "$HERE/first-run-probe.js" >"$WORK/first-run-probe.js"
run_in "$H" env VANTREL_TEST_PROBE="$WORK/first-run-probe.js" timeout 120 "$BUILD/vantrel-probe" \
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
check "no getter or setter on Object.prototype sees the bridge's key" \
  '[[ $(json_field "$result" prototypeSawKey) == "[]" ]]'
check "the scripts loaded on demand (pages, bottom bar, dialogs, logbook, the demo's generator) are served as scripts" \
  'python3 -c "import json,sys; s=json.loads(sys.argv[1])[\"lazyScripts\"]; named=lambda p: [x for x in s if x[\"name\"].startswith(\"./\"+p+\"-\")]; sys.exit(0 if any(x[\"bytes\"]>100000 for x in named(\"demo-data\")) and all(named(p) for p in (\"boathouse-page\",\"bottom-bar\",\"start-session-dialog\",\"end-session-dialog\",\"demo-logbook\")) and all(x[\"status\"]==200 and \"javascript\" in (x[\"type\"] or \"\") for x in s) else 1)" "$result"'
check "the page's scrollbar takes its own width beside the content, drawn all the time" \
  'python3 -c "import json,sys; r=json.loads(sys.argv[1]); sys.exit(0 if r[\"pageOverflows\"] and r[\"scrollbarWidth\"] > 0 else 1)" "$result"'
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
check "an existing data folder open to others is tightened to 0700 and keeps its files" \
  '[[ $(stat -c %a "$H/data/com.vantrel-app.app") == 700 && -f $H/data/com.vantrel-app.app/localstorage/earlier ]]'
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

# --- 2b. The overlays' blur is drawn: the window paints without accelerated compositing, which draws no backdrop
# filter, so what an overlay covers is blurred with a filter. The same page, sharp and blurred, two starts.
# How much of a picture is fine detail: its difference from itself slightly blurred.
detail() { convert "$1" -crop 800x600+0+0 -colorspace gray \( +clone -blur 0x1.5 \) -compose difference -composite \
  -format '%[fx:mean]' info: 2>/dev/null; }
for mode in sharp blurred; do
  H=$(fresh_home "blur-$mode")
  sed "s|@MODE@|$mode|g" "$HERE/blur-probe.js" >"$WORK/blur-$mode.js"
  run_bg "$H" env VANTREL_TEST_PROBE="$WORK/blur-$mode.js" "$BUILD/vantrel-probe" >"$WORK/blur-$mode.out" 2>&1 &
  pid=$!
  for _ in $(seq 1 240); do grep -q '^probe: ' "$WORK/blur-$mode.out" && break; sleep 0.25; done
  import -window root "$WORK/blur-$mode.png" 2>/dev/null
  kill -s TERM $pid
  wait $pid
done
sharp=$(detail "$WORK/blur-sharp.png")
blurred=$(detail "$WORK/blur-blurred.png")
echo "# fine detail of the first-run page: sharp ${sharp:-none}, blurred ${blurred:-none}"
check "the blur an overlay lays on what it covers is drawn in the window" \
  "python3 -c 'import sys; s, b = float(sys.argv[1]), float(sys.argv[2]); sys.exit(0 if s > 0 and b < s / 2 else 1)' '${sharp:-0}' '${blurred:-1}'"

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
check "without a display the report names it" \
  'grep -qF "cannot open the display: neither WAYLAND_DISPLAY nor DISPLAY is set" "$WORK/nodisplay.out"'
# A display that is named but has no server (an X server that has ended): the report names it.
gone=:$(python3 -c 'import os; print(next(n for n in range(500, 600) if not os.path.exists(f"/tmp/.X11-unix/X{n}")))')
run_in "$H" env -u WAYLAND_DISPLAY DISPLAY="$gone" timeout 10 "$BUILD/vantrel" >"$WORK/gonedisplay.out" 2>&1
rc=$?
check "with a display whose server has ended the exit code is 101, and the report names that display" \
  '[[ $rc == 101 ]] && grep -qF "cannot open the display (DISPLAY=$gone): its server is not running or refused the connection" "$WORK/gonedisplay.out"'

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

# --- 5. The club's folders are the user's alone, whatever an earlier build or another account left ---------------
# An earlier build's config folder (0755, its databases 0644) and a data folder left 0777 are tightened at start.
H=$(fresh_home modes)
A=$H/config/com.vantrel-app.app
mkdir -p "$A" "$H/data/com.vantrel-app.app"
python3 -c 'import sqlite3,sys; [sqlite3.connect(f).execute("create table t (x)") for f in sys.argv[1:]]' \
  "$A/main.db" "$A/mydatabase.db"
chmod 0755 "$A"
chmod 0644 "$A/main.db" "$A/mydatabase.db"
chmod 0777 "$H/data/com.vantrel-app.app"
(umask 022; run_in "$H" env VANTREL_TEST_PROBE="$HERE/close-probe.js" timeout 120 "$BUILD/vantrel-probe" \
  >"$WORK/modes.out" 2>&1)
rc=$?
check "with an earlier build's folders the window still opens and closes with 0" \
  '[[ $rc == 0 ]] && grep -q "^probe: " "$WORK/modes.out"'
check "the config folder is tightened to 0700 and its databases to 0600 (umask 022)" \
  '[[ $(stat -c %a "$A") == 700 && $(stat -c %a "$A/main.db") == 600 && $(stat -c %a "$A/mydatabase.db") == 600 ]]'
check "a data folder left 0777 is tightened to 0700" '[[ $(stat -c %a "$H/data/com.vantrel-app.app") == 700 ]]'

# A folder that another account made first (in a shared folder, say) is refused before anything is put in it: no
# lock, no socket, no database.
if [[ $(id -u) == 0 ]]; then
  for kind in data config; do
    H=$(fresh_home "foreign-$kind")
    F=$H/$kind/com.vantrel-app.app
    mkdir -p "$F"
    chmod 0777 "$F"
    chown 65534:65534 "$F"
    (umask 022; run_in "$H" timeout 10 "$BUILD/vantrel" >"$WORK/foreign-$kind.out" 2>&1)
    rc=$?
    check "a $kind folder owned by another account ends start-up with 101" '[[ $rc == 101 ]]'
    check "its report names the folder and says it is not used" \
      'grep -qxF "vantrel: fatal error on thread '"'main'"': error while running the application: the folder $F belongs to another account (uid 65534) and is not used" "$WORK/foreign-$kind.out"'
    check "nothing was put in the $kind folder and it was left as it was, with no window" \
      '[[ -z $(ls -A "$F") && $(stat -c %a:%u "$F") == 777:65534 ]] && ! vantrel_window_exists'
  done
else
  echo "# skipped: folders of another account need root to be made"
fi

# --- 6. File writes from the page stay in the Downloads folder ------------------------------------------------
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
check "a path through a folder (a link out of Downloads) is refused as sent" \
  '[[ $(json_field "$result" linkedFolder) == "forbidden path: linkdir/escaped.txt" && -z $(ls -A "$H/outside") ]]'
check "a file link out of Downloads is not followed when appending" \
  '[[ $(json_field "$result" linkedFile) == *"(os error 18)" && $(cat "$H/.bashrc") == "the user'"'"'s own" ]]'
check "a setuid mode is cut to the permission bits" \
  '[[ $(json_field "$result" setuid) == written && $(stat -c %a "$H/Downloads/setuid.csv") == 755 ]]'

# xdg-user-dirs points Downloads at the home folder when ~/Downloads is gone: an export by its bare name still lands
# there, and nothing else of the home folder is reached. Without any Downloads folder, it is created as xdg-user-dirs
# would (0755) and the export lands in it.
for layout in home-is-downloads no-downloads; do
  H=$(fresh_home "$layout")
  mkdir -p "$H/config/com.vantrel-app.app" "$H/outside"
  echo "the user's own" >"$H/.bashrc"
  echo "logbook" >"$H/config/com.vantrel-app.app/main.db"
  echo "secret" >"$H/outside/secret"
  if [[ $layout == home-is-downloads ]]; then
    echo 'XDG_DOWNLOAD_DIR="$HOME/"' >"$H/config/user-dirs.dirs"
    ln "$H/outside/secret" "$H/hard.txt"
    D=$H
  else
    D=$H/Downloads
  fi
  (umask 022; run_in "$H" env VANTREL_TEST_PROBE="$HERE/home-files-probe.js" timeout 120 "$BUILD/vantrel-probe" \
    >"$WORK/$layout.out" 2>"$WORK/$layout.err")
  result=$(sed -n 's/^probe: //p' "$WORK/$layout.out")
  echo "# $layout: $result"
  export_file="$D/Vantrel_sessions_2025-03-17-09-05.csv"
  check "$layout: an export by its bare name lands in Downloads" \
    '[[ $(json_field "$result" export) == written && $(cat "$export_file") == "written by the page" ]]'
  check "$layout: a second export under the same name is told the name is taken (EEXIST) and replaces nothing" \
    '[[ $(json_field "$result" exportAgain) == *"File exists (os error 17)" && $(cat "$export_file") == "written by the page" ]]'
  check "$layout: hidden files and paths with a separator are refused as sent" \
    '[[ $(json_field "$result" bashrc) == "forbidden path: .bashrc" &&
       $(json_field "$result" autostart) == "forbidden path: .config/autostart/evil.desktop" &&
       $(json_field "$result" configAutostart) == "forbidden path: config/autostart/evil.desktop" &&
       $(json_field "$result" database) == "forbidden path: config/com.vantrel-app.app/main.db" ]]'
  check "$layout: the login script, the autostart folders and the logbook are untouched" \
    '[[ $(cat "$H/.bashrc") == "the user'"'"'s own" && $(cat "$H/config/com.vantrel-app.app/main.db") == logbook &&
       ! -e $H/.config && ! -e $H/config/autostart ]]'
  if [[ $layout == home-is-downloads ]]; then
    check "$layout: a folder of the home is not written" \
      '[[ $(json_field "$result" folder) == *"Is a directory (os error 21)" && -d $H/config ]]'
    check "$layout: an append never follows a hard link out of Downloads" \
      '[[ $(json_field "$result" hardLink) == *"hard links"*"(os error 31)" && $(cat "$H/outside/secret") == secret ]]'
  else
    check "$layout: the missing Downloads folder is created 0755" '[[ $(stat -c %a "$D") == 755 ]]'
  fi
done

# --- 7. The window never waits on one client of its single-instance socket -------------------------------------
# A later start that connects and sends nothing holds nothing up: the page's commands go on while it is open. A
# window that waited on it could finish no more than the command in flight and the one taken just before.
H=$(fresh_home silent)
run_bg "$H" timeout 300 env VANTREL_TEST_PROBE="$HERE/beats-probe.js" "$BUILD/vantrel-probe" \
  >"$WORK/silent.out" 2>"$WORK/silent.err" &
pid=$!
counts=$(python3 "$HERE/silent_clients.py" "$H/data/com.vantrel-app.app/vantrel.sock" \
  "$H/config/com.vantrel-app.app/beats.db" 5)
wait $pid
rc=$?
echo "# the page's commands during each of 5 silent connections: ${counts:-none}"
check "the page's commands go on while a later start sends nothing" \
  'python3 -c "import sys; sys.exit(0 if max(map(int, sys.argv[1:])) >= 3 else 1)" $counts'
check "the window held silent starts and still ends with 0" '[[ $rc == 0 ]] && grep -q "^probe: " "$WORK/silent.out"'

# A folder at the socket's name: the start goes on without bringing forward, and says why on standard error.
H=$(fresh_home socket-folder)
mkdir -p "$H/data/com.vantrel-app.app/vantrel.sock/kept"
run_in "$H" env VANTREL_TEST_PROBE="$HERE/close-probe.js" timeout 120 "$BUILD/vantrel-probe" \
  >"$WORK/socket-folder.out" 2>"$WORK/socket-folder.err"
rc=$?
check "a folder at the socket's name: the start goes on and ends with 0" \
  '[[ $rc == 0 ]] && grep -q "^probe: " "$WORK/socket-folder.out"'
check "a folder at the socket's name: standard error says the socket could not be made, and why" \
  'grep -qF "vantrel: cannot make the socket $H/data/com.vantrel-app.app/vantrel.sock: Is a directory; a later start will not bring this window forward" "$WORK/socket-folder.err"'
check "a folder at the socket's name is left as it was" '[[ -d $H/data/com.vantrel-app.app/vantrel.sock/kept ]]'

# A start while this user's program is still ending (its window has just closed: it holds the lock, and takes the
# request without answering) waits for it to end and opens its own window: the click is not lost.
ending_start() {  # ending_start NAME [stuck]: a probe start beside a holder of the lock; sets rc, holder_pid
  H=$(fresh_home "$1")
  # Named apart: wait_for evaluates its text where $1 is that text itself.
  holder_out="$WORK/$1-holder.out"
  python3 "$HERE/ending_holder.py" "$H/data/com.vantrel-app.app" ${2:-} >"$holder_out" 2>&1 &
  holder_pid=$!
  wait_for 'grep -q "^holding" "$holder_out"'
  run_in "$H" env VANTREL_TEST_PROBE="$HERE/close-probe.js" timeout 120 "$BUILD/vantrel-probe" \
    >"$WORK/$1.out" 2>"$WORK/$1.err"
  rc=$?
}
ending_start ending
wait $holder_pid
check "a start beside an ending program asked it first, with its request" 'grep -qx "show" "$WORK/ending-holder.out"'
check "then, once that program had ended, it opened its own window and ended with 0" \
  '[[ $rc == 0 ]] && grep -q "^probe: " "$WORK/ending.out" && ! grep -q "already running" "$WORK/ending.err"'

# A program that holds the lock and neither brings its window forward nor ends: the start gives up and says why.
ending_start stuck stuck
kill $holder_pid 2>/dev/null; wait $holder_pid 2>/dev/null
check "beside a program that neither answers nor ends, the start ends with 0 and no window of its own" \
  '[[ $rc == 0 ]] && ! grep -q "^probe: " "$WORK/stuck.out"'
check "and standard error says why" \
  'grep -qxF "vantrel: already running for this user, but it neither brought its window forward nor ended within 10 s; this start ends here" "$WORK/stuck.err"'

echo "# $failures failure(s)"
[[ $failures == 0 ]]
