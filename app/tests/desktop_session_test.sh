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
. "$(dirname "$0")/../../tools/testing/x_session.sh"

missing=$(x_session_missing Xvfb trayer xwininfo xprop) && { echo "skipped: $missing is not installed"; exit 77; }
x_session_start 1280x800 || { echo "skipped: Xvfb did not start"; cat "$work/xvfb.log"; exit 77; }
x_session_user "$work"

icon_docked() { docked tolvaren; }
window_viewable() { viewable -name "$window_name"; }
window_not_viewable() { hidden -name "$window_name"; }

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
# The desktop matches the window to its menu entry by the window's class.
wm_class=$(xprop -name "$window_name" WM_CLASS 2>/dev/null | sed -n 's/.*= "[^"]*", "\([^"]*\)"$/\1/p')
startup_class=$(sed -n 's/^StartupWMClass=//p' "$(dirname "$0")/../desktop/org.tolvaren.Tolvaren.desktop")
[ -n "$wm_class" ] && [ "$wm_class" = "$startup_class" ] && pass "the window's class is the menu entry's StartupWMClass" ||
  fail "the window's class '$wm_class' is not the menu entry's StartupWMClass '$startup_class'"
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

x_session_verdict "desktop session" "$work/program.log" "$work/second.log"
