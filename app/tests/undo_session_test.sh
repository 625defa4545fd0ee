#!/bin/bash
# Undo on a real X display with real X input (xdotool): Q is given W in the
# key editor and applied; Ctrl+Z in the main window puts the old caption back
# on the key picture (the key's pixels are those from before the edit),
# Ctrl+Y and Ctrl+Shift+Z bring the assignment back, and after a last Ctrl+Z
# the next Apply leaves Q unassigned on the simulated keyboard.
#
#   undo_session_test.sh TOLVAREN_BINARY TOLVARENCTL_BINARY SKIN_FOLDER [PICTURE_FOLDER]
#
# With PICTURE_FOLDER, the window after the edit, with menu 144 open, and
# after Ctrl+Z is kept there as PNG files. Exit status 77 (skipped) only when
# no X display can be made here or a tool is missing.
set -u
program=$1 ctl=$2 skins=$3 pictures=${4:-}
. "$(dirname "$0")/../../tools/testing/x_session.sh"

missing=$(x_session_missing Xvfb xdotool xwininfo import compare) && { echo "skipped: $missing is not installed"; exit 77; }
x_session_start 1600x1000 || { echo "skipped: Xvfb did not start"; exit 77; }
x_session_user "$work"
state=$work/keyboard.state

# shot NAME: the main window as $work/NAME.png (and in PICTURE_FOLDER).
shot() {
  import -window root -crop "$(xdotool getwindowgeometry "$main" | awk '/Geometry/ {g=$2} /Position/ {split($2, p, ","); o="+" p[1] "+" p[2]} END {print g o}')" \
    +repage "$work/$1.png" 2>/dev/null
  [ -n "$pictures" ] && cp "$work/$1.png" "$pictures/$1.png"
  return 0
}
# q_key NAME: the Q key's square of the shot NAME.
q_key() {
  local x y w h
  IFS=, read -r x y w h < <(awk -F= '$1 == "KEY_010" {print $2; exit}' "$skins/Main.ini")
  convert "$work/$1.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/$1-q.png"
}
# differing A B: the number of pixels in which the Q squares of two shots differ.
differing() { compare -metric AE "$work/$1-q.png" "$work/$2-q.png" null: 2>&1 | cut -d' ' -f1; }

if open_program "$program" "$state"; then pass "main window open"; else
  fail "no main window"; x_session_verdict "" "$work/program.log"
fi
main=$(main_window)
xdotool mousemove 5 5
sleep 0.5
shot before
give_key "$main" "$skins" KEY_010 w && pass "Q given W in the key editor, OK"
click_at "$main" "$skins/Main.ini" CONTROL2_APPLY
sleep 2
xdotool mousemove 5 5
sleep 0.5
shot assigned

# Menu 144 names the step; Escape closes it.
click_at "$main" "$skins/Main.ini" CONTROL_MENU
sleep 1
[ -n "$pictures" ] && import -window root "$pictures/menu.png" 2>/dev/null
xdotool key Escape
sleep 0.5

xdotool windowactivate --sync "$main" 2>/dev/null
xdotool windowfocus --sync "$main" 2>/dev/null
xdotool key ctrl+z
sleep 1
xdotool mousemove 5 5
sleep 0.5
shot undone
q_key before && q_key assigned && q_key undone
changed=$(differing before assigned) undone=$(differing before undone)
[ "${changed:-0}" -gt 0 ] && pass "the assignment shows on Q ($changed pixels)" || fail "Q looks the same after the assignment"
[ "$undone" = 0 ] && pass "Ctrl+Z shows Q as before" || fail "Q after Ctrl+Z differs from before in $undone pixels"

# Both redo keys bring the assignment back; Ctrl+Z takes it away again.
for redo in ctrl+y ctrl+shift+z; do
  xdotool key "$redo"
  sleep 1
  shot "redone-$redo" && q_key "redone-$redo"
  left=$(differing assigned "redone-$redo")
  [ "$left" = 0 ] && pass "$redo shows Q assigned again" || fail "Q after $redo differs from assigned in $left pixels"
  xdotool key ctrl+z
  sleep 1
done
shot undone-again && q_key undone-again
left=$(differing before undone-again)
[ "$left" = 0 ] && pass "Ctrl+Z after the redos shows Q as before" || fail "Q differs from before in $left pixels"

click_at "$main" "$skins/Main.ini" CONTROL2_APPLY
sleep 2
close_program "$program" && pass "the program ended" || fail "the program did not end on /Kill"
"$ctl" keymap --simulate="$state" >"$work/keymap.txt" 2>&1
if grep -E '^ *Q\b' "$work/keymap.txt" | grep -q '\bW\b'; then
  fail "Q still sends W after Ctrl+Z and Apply"; grep -E '^ *Q\b' "$work/keymap.txt"
else pass "Q no longer sends W"; fi

x_session_verdict "undo session" "$work/program.log"
