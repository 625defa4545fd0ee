# A private X display for the scripts that run the program on a real X
# server (the session tests and the tray benchmark). Sourced from bash:
#
#   . "$(dirname "$0")/../../tools/testing/x_session.sh"
#
# It makes the scratch folder $work and the list pids of the processes that
# end, with the folder, when the script exits (add one with `pids+=($!)`),
# and gives the functions below. Nothing is started until the script asks.

x_session_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The title of the program's main window.
window_name="Halvoren Q318-RGB Keyboard"

work=$(mktemp -d)
pids=()
x_session_cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap x_session_cleanup EXIT

# x_session_missing TOOL...: prints the first TOOL that is not installed;
# false when all are.
x_session_missing() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool"; return 0; }
  done
  return 1
}

# wait_for SECONDS COMMAND...: true once COMMAND succeeds.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}

# x_session_start WIDTHxHEIGHT: Xvfb on a free display of that size, for
# this script and what it starts; false when it did not start (its log is
# $work/xvfb.log).
x_session_start() {
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  wait_for 10 test -s "$work/display" || return 1
  export DISPLAY=:$(head -n1 "$work/display")
  export QT_QPA_PLATFORM=xcb
  # No session bus: the tray host and the desktop are the X display's only.
  # An address that leads nowhere, rather than none: with none, the D-Bus
  # library forks to launch a bus at the first connection, and a fork of a
  # threaded program under a sanitizer can hang the program in its start.
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
  # Sanitizer builds: what the X platform's system libraries keep is not ours.
  export LSAN_OPTIONS="suppressions=$x_session_dir/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

# x_session_user DIR: a fresh per-user world (runtime, data, settings and
# cache folders) under DIR for what starts next.
x_session_user() {
  mkdir -p "$1" && mkdir -m 700 "$1/run"
  export XDG_RUNTIME_DIR=$1/run XDG_DATA_HOME=$1/data XDG_CONFIG_HOME=$1/config XDG_CACHE_HOME=$1/cache
}

# --- the tray host (trayer, XEmbed) ---
trayer_pid=
# Starts trayer at the top right; false when its panel did not show.
start_trayer() {
  trayer --edge top --align right --widthtype request --height 32 --SetDockType true >/dev/null 2>&1 &
  trayer_pid=$!
  pids+=($trayer_pid)
  wait_for 10 panel_id >/dev/null
}
panel_id() { xwininfo -root -tree | awk '/\("panel" "trayer"\)/ {print $1; found=1} END {exit !found}'; }
# docked CLASS: a tray icon of the program of that window class is in the panel.
docked() { local p; p=$(panel_id) && xwininfo -tree -id "$p" | grep -q "\"$1\""; }

# --- windows and real input ---
# viewable -name NAME | -id WINDOW: the window is on screen.
viewable() { xwininfo "$@" 2>/dev/null | grep -q IsViewable; }
hidden() { ! viewable "$@"; }
# search_windows ARGS...: the windows `xdotool search ARGS` finds. A window
# that goes away while xdotool walks the tree (a tooltip, a menu) ends it
# with an X error and no answer, so such a walk is made again.
search_windows() {
  local tries found
  for tries in 1 2 3 4 5 6 7 8 9 10; do
    found=$(xdotool search "$@" 2>"$work/search.err")
    grep -q "X Error" "$work/search.err" || { [ -n "$found" ] && echo "$found"; return 0; }
    sleep 0.05
  done
  return 1
}
main_window() {
  local found
  found=$(search_windows --onlyvisible --name "^$window_name\$" | head -n1)
  [ -n "$found" ] && echo "$found"
}
# The key editor: the program's other visible top-level window, as wide as
# the editor's skin picture.
editor_window() {
  local main w
  main=$(main_window)
  for w in $(search_windows --onlyvisible --class tolvaren); do
    [ "$w" != "$main" ] && xwininfo -id "$w" | grep -q "Width: 520$" && { echo "$w"; return 0; }
  done
  return 1
}
# skin_centre INI KEY: "x y" of the centre of a [BUTTONINFO] rectangle
skin_centre() {
  awk -F'[=,]' -v key="$2" '$1 == key {print $2 + int($4 / 2), $3 + int($5 / 2); exit}' "$1"
}
# click_at WINDOW INI KEY: a real click on the control of KEY in WINDOW
click_at() {
  local x y X Y geometry
  read -r x y < <(skin_centre "$2" "$3")
  geometry=$([ -n "$1" ] && xdotool getwindowgeometry --shell "$1" 2>/dev/null)
  if [ -z "$geometry" ]; then
    echo "FAIL: no window to click $3 in"; failures=$((failures + 1)); return 1
  fi
  eval "$geometry"
  xdotool mousemove $((X + x)) $((Y + y)) click 1
}

# give_key WINDOW SKINS KEY_ID KEY: a real click on the key KEY_ID of the
# main window's picture, KEY (an xdotool key name) pressed in the key editor
# that opens, and a click on its OK: the key given KEY, not yet applied.
# SKINS is the skin folder; false when a step failed (counted as a failure).
give_key() {
  local editor
  click_at "$1" "$2/Main.ini" "$3" || return 1
  wait_for 10 editor_window >/dev/null || { fail "no key editor after clicking $3"; return 1; }
  editor=$(editor_window)
  xdotool windowfocus --sync "$editor" 2>/dev/null
  xdotool key "$4"
  sleep 0.5
  click_at "$editor" "$2/Composite.ini" CONTROL_OK
  wait_for 10 hidden -id "$editor" || { fail "the key editor stayed open after OK"; return 1; }
}

# --- the program on the simulated keyboard ---
# open_program PROGRAM STATE: starts PROGRAM on the simulated keyboard kept
# in the file STATE (its output in $work/program.log) and waits for the main
# window; false when none showed.
program_pid=
open_program() {
  "$1" --simulate="$2" >"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=($program_pid)
  wait_for 30 main_window >/dev/null || return 1
  sleep 2  # the window reads the keyboard once it shows
}
# The program open_program started has ended (it stays a zombie until the
# script's exit reaps it).
program_gone() {
  local stat
  stat=$(ps -o stat= -p "$program_pid" 2>/dev/null)
  [ -z "$stat" ] || [[ $stat == Z* ]]
}
# close_program PROGRAM: ends the program with /Kill and waits until it has
# gone, and with it written the simulated keyboard's state; false when it
# did not end.
close_program() {
  "$1" /Kill >/dev/null 2>&1
  wait_for 20 program_gone
}

# --- checks ---
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# x_session_verdict NAME LOG...: with a failure, prints the logs and ends the
# script with 1; otherwise says that the checks of NAME passed.
x_session_verdict() {
  local name=$1 log; shift
  if [ "$failures" -ne 0 ]; then
    for log in "$@"; do [ -f "$log" ] && { echo "--- ${log##*/}"; cat "$log"; }; done
    exit 1
  fi
  echo "$name: all checks passed"
}
