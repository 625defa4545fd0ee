#!/bin/bash
# The program's accessible tree over AT-SPI, on a real X display with its own
# session bus and accessibility bus: Q is given W with real X input (click Q,
# press W, OK), then every showing control has a name, Apply and Q (with its
# assignment) are there by name, the lighting switch is checkable and
# unchecked, and the profile and report-rate rows are named groups of radio
# buttons with one checked. The key editor, opened on Q from the keyboard
# (Q focused through AT-SPI, then Space; its key field shows Q's W), and its
# macro page, reached through AT-SPI, are walked the same way and their named
# controls looked for, and its Cancel is pressed through AT-SPI. Applied and
# with the switch on, the main window again, the switch checked and the
# brightness slider with its value and range; then profile 2 is pressed
# through AT-SPI: it becomes the checked one, and the simulated keyboard's
# memory has it active.
#
#   accessibility_session_test.sh TOLVAREN_BINARY TOLVARENCTL_BINARY SKIN_FOLDER
#
# Exit status 77 (skipped) only when no X display or no accessibility bus can
# be made here.
set -u
program=$1 ctl=$2 skins=$3
here=$(dirname "$0")
. "$here/../../tools/testing/own_session_bus.sh"
. "$here/../../tools/testing/x_session.sh"

missing=$(x_session_missing Xvfb xdotool xwininfo dbus-run-session) && { echo "skipped: $missing is not installed"; exit 77; }
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "skipped: at-spi2-core is not installed"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }

x_session_start 1600x1000 || { echo "skipped: Xvfb did not start"; exit 77; }
x_session_user "$work"
use_own_session_bus || { echo "skipped: no session bus"; exit 77; }
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
pids+=($!)
sleep 1
export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
state=$work/keyboard.state

if open_program "$program" "$state"; then pass "main window open"; else
  fail "no main window"; x_session_verdict "" "$work/program.log" "$work/atspi.log"
fi
main=$(main_window)
# tree CHECK...: the accessible_tree.py check, its output shown; a failed
# check counts as a failure.
tree() {
  /usr/bin/python3 "$here/accessible_tree.py" tolvaren "$@" >"$work/tree.txt" 2>&1 || failures=$((failures + 1))
  cat "$work/tree.txt"
}
# The keyboard's state is in once its profile shows checked.
tree checked "Onboard profiles" "Profile 1"
give_key "$main" "$skins" KEY_010 w && pass "Q given W in the key editor, OK"
sleep 1
tree walk main

# The editor from the keyboard: Q focused through AT-SPI (after E, so that
# the focus the click on Q left there does not count), then Space.
tree focus "push button" E "$window_name"
tree focus "push button" "Q:*" "$window_name"
xdotool windowfocus --sync "$main" 2>/dev/null
xdotool key space
wait_for 10 editor_window >/dev/null && pass "Space opened the editor on the focused Q" || fail "no editor after Space on Q"
editor=$(editor_window)
tree walk editor
tree press "push button" Macro "Key editor"
tree walk macro
tree press "push button" Cancel "Key editor"
wait_for 10 hidden -id "$editor" && pass "Cancel through AT-SPI closed the editor" || fail "the editor stayed open after Cancel"

# Applied, then the switch on (it asks to apply first otherwise): it reads
# as checked, and the sliders show with their values.
click_at "$main" "$skins/Main.ini" CONTROL2_APPLY
sleep 3
click_at "$main" "$skins/Main.ini" CONTROL_DengStaPic
sleep 2
tree walk lighting-on

# A profile chosen through AT-SPI: the checked state follows, and the
# keyboard has it active once the program has ended.
tree press "radio button" "Profile 2" "$window_name"
tree checked "Onboard profiles" "Profile 2"
sleep 2
close_program "$program" || fail "the program did not end on /Kill"
active=$("$ctl" profile --simulate="$state" 2>&1)
[ "$active" = "Active profile: 2" ] && pass "the keyboard's active profile is 2" || fail "the keyboard says: $active"
x_session_verdict "accessibility session" "$work/program.log" "$work/atspi.log"
