#!/bin/bash
# The key editor on a real X display, driven by real X input (xdotool): click
# Q in the main window, press W, OK, then the main window's Apply; the
# simulated keyboard's key map then has Q sending W.
#
#   key_editor_session_test.sh TOLVAREN_BINARY TOLVARENCTL_BINARY SKIN_FOLDER
#
# Exit status 77 (skipped) only when no X display can be made here.
set -u
program=$1 ctl=$2 skins=$3
window_name="Halvoren Q318-RGB Keyboard"
editor_width=520  # the key editor's skin picture

for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY=:$(head -n1 "$work/display")
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

state=$work/keyboard.state
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.2
  done
}
# skin_centre INI KEY: "x y" of the centre of a [BUTTONINFO] rectangle
skin_centre() {
  awk -F'[=,]' -v key="$2" '$1 == key {print $2 + int($4 / 2), $3 + int($5 / 2); exit}' "$1"
}
# click_at WINDOW INI KEY: a real click on the control of KEY in WINDOW
click_at() {
  local x y wx wy
  read -r x y < <(skin_centre "$2" "$3")
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + x)) $((Y + y)) click 1
}
main_window() { xdotool search --onlyvisible --name "^$window_name\$" 2>/dev/null | head -n1; }
# The editor: the program's other visible top-level window.
editor_window() {
  local main w
  main=$(main_window)
  for w in $(xdotool search --onlyvisible --class tolvaren 2>/dev/null); do
    [ "$w" != "$main" ] && xwininfo -id "$w" | grep -q "Width: $editor_width$" && { echo "$w"; return 0; }
  done
  return 1
}

"$program" --simulate="$state" >"$work/program.log" 2>&1 &
pids+=($!)
wait_for 30 main_window >/dev/null && pass "main window open" || fail "no main window"
sleep 2
main=$(main_window)
click_at "$main" "$skins/Main.ini" KEY_010
wait_for 10 editor_window >/dev/null && pass "the editor opened on Q" || fail "no editor after clicking Q"
editor=$(editor_window)
xdotool windowfocus --sync "$editor" 2>/dev/null
xdotool key w
sleep 0.5
click_at "$editor" "$skins/Composite.ini" CONTROL_OK
wait_for 10 bash -c "! xwininfo -id $editor 2>/dev/null | grep -q IsViewable" && pass "OK closed the editor" ||
  fail "the editor stayed open"
click_at "$main" "$skins/Main.ini" CONTROL2_APPLY
sleep 3
"$program" /Kill >/dev/null 2>&1
wait_for 20 bash -c "! pgrep -f -- '--simulate=$state' >/dev/null"
"$ctl" keymap --simulate="$state" >"$work/keymap.txt" 2>&1
if grep -E '^ *Q\b' "$work/keymap.txt" | grep -q '\bW\b'; then pass "Q sends W"; else
  fail "Q does not send W"; grep -E '^ *Q\b' "$work/keymap.txt"
fi

if [ "$failures" -ne 0 ]; then
  echo "--- program log"; cat "$work/program.log"
  exit 1
fi
echo "key editor session: all checks passed"
