#!/bin/bash
# `tolvaren FILE` on a real X display: the program starts with a profile file,
# its window opens and asks whether to restore it; Enter (No, the default)
# leaves the simulated keyboard as it was, Alt+Y (Yes) restores the file to
# all three profiles. The keyboard's memory is read back with tolvarenctl and
# compared with a keyboard the file was restored to by tolvarenctl.
#
#   restore_file_session_test.sh TOLVAREN_BINARY TOLVARENCTL_BINARY
#
# Exit status 77 (skipped) only when no X display can be made here.
set -u
program=$1 ctl=$2
. "$(dirname "$0")/../../tools/testing/x_session.sh"

missing=$(x_session_missing Xvfb xdotool xwininfo) && { echo "skipped: $missing is not installed"; exit 77; }
x_session_start 1600x1000 || { echo "skipped: Xvfb did not start"; exit 77; }

# keymaps STATE: the key maps of the three profiles of the simulated keyboard kept in STATE.
keymaps() { local p; for p in 1 2 3; do "$ctl" keymap --simulate="$1" --profile "$p"; done; }
# The question: the program's visible window that is not the main one.
question_window() {
  local main w
  main=$(main_window)
  for w in $(search_windows --onlyvisible --class tolvaren); do
    [ "$w" != "$main" ] && { echo "$w"; return 0; }
  done
  return 1
}

x_session_user "$work/reference"
# A fresh keyboard's backup with key A of profile 1 sending Left Shift (a key
# record is 16 bytes from byte 64 on; A is record 30).
"$ctl" backup --simulate="$work/fresh.state" "$work/Game profile.fwc" >/dev/null
printf '\x02\x00\x00\x00\x2a\x00\x00\x00' |
  dd of="$work/Game profile.fwc" bs=1 seek=$((64 + 16 * 30)) conv=notrunc status=none
"$ctl" restore --simulate="$work/restored.state" "$work/Game profile.fwc" >/dev/null ||
  { fail "tolvarenctl could not restore the file"; x_session_verdict ""; }
restored=$(keymaps "$work/restored.state")
fresh=$(keymaps "$work/fresh.state")
[ "$restored" != "$fresh" ] || fail "the file holds what a fresh keyboard does: nothing to tell apart"

for answer in no yes; do
  x_session_user "$work/$answer"
  state=$work/$answer.state
  "$program" --simulate="$state" "$work/Game profile.fwc" >"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=($program_pid)
  if wait_for 30 question_window >/dev/null; then pass "asked to restore ($answer)"; else
    fail "no question ($answer)"; x_session_verdict "" "$work/program.log"
  fi
  viewable -name "$window_name" && pass "the main window is open ($answer)" || fail "no main window ($answer)"
  question=$(question_window)
  xdotool windowactivate --sync "$question" 2>/dev/null || xdotool windowfocus --sync "$question" 2>/dev/null
  if [ "$answer" = yes ]; then xdotool key --clearmodifiers alt+y; else xdotool key Return; fi
  wait_for 10 bash -c "! xwininfo -id $question 2>/dev/null | grep -q IsViewable" &&
    pass "the question closed ($answer)" || fail "the question stayed open ($answer)"
  sleep 2  # the restore, if any, goes to the keyboard
  close_program "$program" && pass "the program ended ($answer)" || fail "the program did not end on /Kill ($answer)"
  expected=$fresh
  [ "$answer" = yes ] && expected=$restored
  [ "$(keymaps "$state")" = "$expected" ] && pass "the keyboard holds what it should after $answer" ||
    fail "the keyboard does not hold what it should after $answer"
done

x_session_verdict "restore file session" "$work/program.log"
