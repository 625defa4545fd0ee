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
. "$(dirname "$0")/../../tools/testing/x_session.sh"

missing=$(x_session_missing Xvfb xdotool xwininfo) && { echo "skipped: $missing is not installed"; exit 77; }
x_session_start 1600x1000 || { echo "skipped: Xvfb did not start"; exit 77; }
x_session_user "$work"
state=$work/keyboard.state

if open_program "$program" "$state"; then pass "main window open"; else
  fail "no main window"; x_session_verdict "" "$work/program.log"
fi
main=$(main_window)
give_key "$main" "$skins" KEY_010 w && pass "Q given W in the key editor, OK"
click_at "$main" "$skins/Main.ini" CONTROL2_APPLY
sleep 3
close_program "$program" && pass "the program ended" || fail "the program did not end on /Kill"
"$ctl" keymap --simulate="$state" >"$work/keymap.txt" 2>&1
if grep -E '^ *Q\b' "$work/keymap.txt" | grep -q '\bW\b'; then pass "Q sends W"; else
  fail "Q does not send W"; grep -E '^ *Q\b' "$work/keymap.txt"
fi

x_session_verdict "key editor session" "$work/program.log"
