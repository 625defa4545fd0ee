#!/bin/bash
# The program on a real X display with a tray host (trayer): the icon is
# docked, the window opens at the first connection (or stays in the tray with
# /Start), a second start hands OPEN over and ends with 0, the icon comes back
# when the tray host restarts, and /Kill ends the program with 0.
#
#   desktop_session_test.sh TOLVAREN_BINARY
#
# Exit status 77 (skipped) only when no X display can be made here.
set -u
program=$1
window_name="Halvoren Q318-RGB Keyboard"

for tool in Xvfb trayer xwininfo; do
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

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "skipped: Xvfb did not start"; cat "$work/xvfb.log"; exit 77; }
export DISPLAY=:$(head -n1 "$work/display")

mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export QT_QPA_PLATFORM=xcb
# The tray host is trayer (XEmbed); no session bus, so no other tray protocol is tried.
unset DBUS_SESSION_BUS_ADDRESS
# Sanitizer builds: what the X platform's system libraries keep is not ours.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# wait_for SECONDS COMMAND...: true once COMMAND succeeds.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.2
  done
}

trayer_pid=
start_trayer() {
  trayer --edge top --align right --widthtype request --height 32 --SetDockType true >/dev/null 2>&1 &
  trayer_pid=$!
  pids+=($trayer_pid)
  wait_for 10 panel_id >/dev/null
}
panel_id() { xwininfo -root -tree | awk '/\("panel" "trayer"\)/ {print $1; found=1} END {exit !found}'; }
icon_docked() { local p; p=$(panel_id) && xwininfo -tree -id "$p" | grep -q '"tolvaren"'; }
window_viewable() { xwininfo -name "$window_name" 2>/dev/null | grep -q 'IsViewable'; }
window_not_viewable() { ! window_viewable; }

start_program() {  # ARGS...: starts the first instance in the background
  "$program" "$@" >"$work/program.log" 2>&1 &
  first=$!
  pids+=($first)
}
# run_second ARGS...: a later start; true when it ended with 0 within 20 s
run_second() {
  timeout 20 "$program" "$@" >>"$work/second.log" 2>&1
}
# ends the first instance with /Kill and checks both exit codes
kill_program() {
  run_second /Kill && pass "/Kill ended with 0" || fail "/Kill did not end with 0"
  local code
  if wait_for 20 bash -c "! kill -0 $first 2>/dev/null"; then
    wait "$first"; code=$?
    [ "$code" -eq 0 ] && pass "the instance ended with 0 after KILL" || fail "the instance ended with $code"
  else
    fail "the instance did not end after KILL"; kill -9 "$first"
  fi
}

start_trayer || { echo "skipped: trayer did not start"; exit 77; }

# --- without /Start: the window opens at the first connection ---
start_program --simulate
wait_for 20 icon_docked && pass "tray icon docked in the tray host" || fail "no tray icon"
wait_for 20 window_viewable && pass "window opened at the first connection" || fail "window did not open"
run_second && pass "second start ended with 0" || fail "second start did not end with 0"
kill -0 "$first" 2>/dev/null && pass "first instance still runs" || fail "first instance ended"

# The tray host restarts: the icon comes back.
kill "$trayer_pid"; wait "$trayer_pid" 2>/dev/null
start_trayer
wait_for 20 icon_docked && pass "icon back after the tray host restarted" || fail "icon not back after restart"
kill_program

# --- with /Start: the window stays in the tray; a second start opens it ---
start_program --simulate /Start
wait_for 20 icon_docked && pass "tray icon docked (/Start)" || fail "no tray icon (/Start)"
sleep 2
window_not_viewable && pass "window stays in the tray with /Start" || fail "window opened despite /Start"
run_second && pass "second start ended with 0 (/Start)" || fail "second start failed (/Start)"
wait_for 10 window_viewable && pass "second start opened the window" || fail "OPEN did not open the window"
kill_program

if [ "$failures" -ne 0 ]; then
  echo "--- program log"; cat "$work/program.log"
  echo "--- second starts"; cat "$work/second.log" 2>/dev/null
  exit 1
fi
echo "desktop session: all checks passed"
