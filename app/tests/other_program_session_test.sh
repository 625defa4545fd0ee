#!/bin/bash
# The tray program follows the command line, on a real X display: with
# `tolvaren --simulate=STATE` open, `tolvarenctl restore FILE --simulate=STATE`
# changes the keyboard, and within a second the window's cap of key A looks
# as it does in a window started on a keyboard that already held the file.
# Then, with a key changed in the key editor and not applied, a second
# restore leaves the window as it was (the notice shows instead).
# TOLVAREN_TEST_SCREENSHOTS=DIR keeps the windows' screenshots there.
#
#   other_program_session_test.sh TOLVAREN_BINARY TOLVARENCTL_BINARY SKIN_FOLDER
#
# Exit status 77 (skipped) only when no X display can be made here.
set -u
program=$1 ctl=$2 skins=$3
. "$(dirname "$0")/../../tools/testing/x_session.sh"

missing=$(x_session_missing Xvfb xdotool xwininfo import compare) && { echo "skipped: $missing is not installed"; exit 77; }
x_session_start 1600x1000 || { echo "skipped: Xvfb did not start"; exit 77; }
x_session_user "$work"

# rect INI KEY: "x y w h" of a [BUTTONINFO] rectangle
rect() { awk -F'[=,]' -v key="$2" '$1 == key {print $2, $3, $4, $5; exit}' "$1"; }
# cap WINDOW FILE: the inside of key A's cap in WINDOW
cap() {
  local x y w h
  read -r x y w h < <(rect "$skins/Main.ini" KEY_01E)
  import -window "$1" -crop "$((w - 8))x$((h - 10))+$((x + 4))+$((y + 4))" +repage "$2" 2>/dev/null
}
# alike A B: the two pictures differ by no more than the skin's JPEG noise
alike() { [ "$(compare -metric AE -fuzz 12% "$1" "$2" null: 2>&1)" = 0 ]; }
keep() { [ -n "${TOLVAREN_TEST_SCREENSHOTS:-}" ] && import -window "$1" "$TOLVAREN_TEST_SCREENSHOTS/$2"; return 0; }
now_ms() { date +%s%3N; }

# A fresh keyboard's backup (plain.fwc), and the same with key A of profile 1
# sending Left Shift (a key record is 16 bytes from byte 64 on; A is record 30).
"$ctl" profile --simulate="$work/base.state" 1 >/dev/null
"$ctl" backup --simulate="$work/base.state" "$work/shift.fwc" >/dev/null
cp "$work/shift.fwc" "$work/plain.fwc"
printf '\x02\x00\x00\x00\x2a\x00\x00\x00' | dd of="$work/shift.fwc" bs=1 seek=$((64 + 16 * 30)) conv=notrunc status=none

# The reference: a window started on a keyboard that holds the file.
cp "$work/base.state" "$work/reference.state"
"$ctl" restore --simulate="$work/reference.state" "$work/shift.fwc" >/dev/null || fail "tolvarenctl could not restore"
open_program "$program" "$work/reference.state" || { fail "no main window (reference)"; x_session_verdict "" "$work/program.log"; }
cap "$(main_window)" "$work/reference.png"
keep "$(main_window)" "other-program-reference.png"
close_program "$program" || fail "the program did not end on /Kill (reference)"

cp "$work/base.state" "$work/live.state"
open_program "$program" "$work/live.state" || { fail "no main window"; x_session_verdict "" "$work/program.log"; }
main=$(main_window)
cap "$main" "$work/before.png"
alike "$work/before.png" "$work/reference.png" && fail "key A looks the same before the restore: nothing to tell apart"

"$ctl" restore --simulate="$work/live.state" "$work/shift.fwc" >/dev/null || fail "tolvarenctl restore failed under the open window"
restored=$(now_ms)
shown=
while (($(now_ms) - restored < 5000)); do
  cap "$main" "$work/after.png"
  if alike "$work/after.png" "$work/reference.png"; then shown=$(($(now_ms) - restored)); break; fi
  sleep 0.05
done
keep "$main" "other-program-followed.png"
if [ -z "$shown" ]; then fail "the window does not show the restored file"
elif ((shown <= 1000)); then pass "the window shows the restored file after $shown ms"
else fail "the window showed the restored file only after $shown ms"; fi

# A change in the key editor, not applied: Q sends W.
give_key "$main" "$skins" KEY_010 w
"$ctl" restore --simulate="$work/live.state" "$work/plain.fwc" >/dev/null || fail "the second restore failed"
sleep 1.5
cap "$main" "$work/kept.png"
keep "$main" "other-program-notice.png"
alike "$work/kept.png" "$work/reference.png" && pass "with a change not applied, the window kept what it showed" ||
  fail "with a change not applied, the window reloaded"
close_program "$program" || fail "the program did not end on /Kill"

x_session_verdict "other program session" "$work/program.log"
