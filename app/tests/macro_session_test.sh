#!/bin/bash
# Recording a macro on a real X display, driven by real X input (xdotool):
# click G1 in the main window, the editor's macro tab, add a macro, turn on
# recorded pauses, record H and I typed with pauses between, stop, OK, then
# the main window's Apply. The simulated keyboard then holds the macro with
# the four steps and their pauses in tens of milliseconds, and G1 plays it.
#
#   macro_session_test.sh TOLVAREN_BINARY TOLVARENCTL_BINARY SKIN_FOLDER [SCREENSHOT]
#
# With SCREENSHOT, the macro page with the recorded steps is saved there as
# a picture (needs ImageMagick's import). Exit status 77 (skipped) only when
# no X display can be made here.
set -u
program=$1 ctl=$2 skins=$3 screenshot=${4:-}
. "$(dirname "$0")/../../tools/testing/x_session.sh"

missing=$(x_session_missing Xvfb xdotool xwininfo) && { echo "skipped: $missing is not installed"; exit 77; }
x_session_start 1600x1000 || { echo "skipped: Xvfb did not start"; exit 77; }
x_session_user "$work"
state=$work/keyboard.state
editor_skin=$skins/Composite.ini

# A key held and let go, with a pause after each.
press_key() {
  xdotool keydown "$1"; sleep 0.3
  xdotool keyup "$1"; sleep 0.3
}

if open_program "$program" "$state"; then pass "main window open"; else
  fail "no main window"; x_session_verdict "" "$work/program.log"
fi
main=$(main_window)
click_at "$main" "$skins/Main.ini" FUNC_G1
wait_for 10 editor_window >/dev/null && pass "the editor opened on G1" || fail "no editor after clicking G1"
editor=$(editor_window)
click_at "$editor" "$editor_skin" CONTROL_MACRO
sleep 0.5
click_at "$editor" "$editor_skin" FUNC_MACRO_ADD
sleep 0.5
click_at "$editor" "$editor_skin" FUNC_MACRO_RECORD_DELAY
sleep 0.5
click_at "$editor" "$editor_skin" FUNC_MACRO_RECORD
sleep 0.5
press_key h
press_key i
click_at "$editor" "$editor_skin" FUNC_MACRO_RECORD
sleep 0.5
if [ -n "$screenshot" ]; then
  import -window "$editor" "$screenshot" 2>/dev/null || echo "no screenshot taken"
fi
click_at "$editor" "$editor_skin" CONTROL_OK
wait_for 10 hidden -id "$editor" && pass "OK closed the editor" || fail "the editor stayed open"
click_at "$main" "$skins/Main.ini" CONTROL2_APPLY
sleep 3
close_program "$program" && pass "the program ended" || fail "the program did not end on /Kill"

"$ctl" macros --simulate="$state" >"$work/macros.txt" 2>&1
"$ctl" keymap --simulate="$state" >"$work/keymap.txt" 2>&1
# "Macro ID: NAME (cycles 1, 4 steps)", then a line a step: "  ↓ H, 330 ms"
header=$(grep -E '^Macro [0-9]+: .* \(cycles 1, 4 steps\)$' "$work/macros.txt")
if [ "$(grep -c '^Macro ' "$work/macros.txt")" -eq 1 ] && [ -n "$header" ]; then
  pass "the keyboard holds one macro of 4 steps: $header"
else
  fail "not one macro of 4 steps on the keyboard"
fi
name=$(sed -E 's/^Macro [0-9]+: (.*) \(cycles.*/\1/' <<<"$header")
steps=$(grep -E '^  [↓↑] ' "$work/macros.txt")
if [ "$(sed -E 's/, [0-9]+ ms$//' <<<"$steps" | tr '\n' '|')" = "  ↓ H|  ↑ H|  ↓ I|  ↑ I|" ]; then
  pass "the steps are H down, H up, I down, I up"
else
  fail "the steps are not H down, H up, I down, I up"
fi
# The pauses after the first three steps are the typed ones (0.3 s each, and
# what xdotool takes) in whole tens of milliseconds; the last step has none.
pauses=$(sed -E 's/.*, ([0-9]+) ms$/\1/' <<<"$steps" | tr '\n' ' ')
read -r -a pause <<<"$pauses"
if [ "${#pause[@]}" -eq 4 ] && [ "${pause[3]}" -eq 0 ] &&
   awk -v p="${pause[*]:0:3}" 'BEGIN { n = split(p, v, " "); for (i = 1; i <= n; ++i) if (v[i] % 10 || v[i] < 250 || v[i] > 3000) exit 1 }'; then
  pass "recorded pauses in tens of ms: $pauses"
else
  fail "the pauses are not the recorded ones in tens of ms: $pauses"
fi
if grep -qxF "Bank A G1: Macro ($name)" "$work/keymap.txt"; then
  pass "G1 plays the macro: $(grep '^Bank A G1:' "$work/keymap.txt")"
else
  fail "G1 does not play the macro: $(grep '^Bank A G1:' "$work/keymap.txt")"
fi

x_session_verdict "macro session" "$work/program.log" "$work/macros.txt" "$work/keymap.txt"
