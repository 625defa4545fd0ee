#!/bin/bash
# The running program's session-bus interface, driven by gdbus on a session
# bus of the script's own and a real X display:
#   * with the simulated keyboard: SwitchProfile and SetLighting change what
#     the keyboard holds (read with tolvarenctl once the program has ended),
#     the properties and signals follow, a file restored over the bus is on
#     the keyboard, each refusal of the table comes with its error and a
#     reason, and a second start neither claims the name nor takes it
#     (Connected and Disconnected, which need a keyboard that comes and goes,
#     are in session_bus_test.cpp);
#   * with no keyboard: every call that needs one is refused NoKeyboard;
#   * with no session bus, and with one that cannot be reached: one warning
#     line, and the program runs on.
#
#   bus_session_test.sh TOLVAREN_BINARY TOLVARENCTL_BINARY
#
# Exit status 77 (skipped) only when no X display or no session bus can be made here.
set -u
program=$1 ctl=$2
here=$(dirname "$0")
. "$here/../../tools/testing/own_session_bus.sh"
. "$here/../../tools/testing/x_session.sh"

missing=$(x_session_missing Xvfb xwininfo xdotool dbus-run-session gdbus) && { echo "skipped: $missing is not installed"; exit 77; }
x_session_start 1600x1000 || { echo "skipped: Xvfb did not start"; exit 77; }
use_own_session_bus || { echo "skipped: no session bus"; exit 77; }

name=org.tolvaren.Tolvaren
object=/org/tolvaren/Tolvaren
# call METHOD ARG...: gdbus's answer ("()" or the error line) on standard output.
call() { gdbus call --session --dest $name --object-path $object --timeout 30 --method "$name.$1" "${@:2}" 2>&1; }
property() { gdbus call --session --dest $name --object-path $object --method org.freedesktop.DBus.Properties.Get $name "$1" 2>&1; }
owner() { gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetNameOwner $name 2>/dev/null; }
expect_done() {  # WHAT METHOD ARG...
  local what=$1 answer; shift
  answer=$(call "$@")
  [ "$answer" = "()" ] && pass "$what" || fail "$what: $answer"
}
# expect_error ERROR WHAT METHOD ARG...: refused with that error and a reason.
expect_error() {
  local error=$1 what=$2 answer; shift 2
  answer=$(call "$@")
  [[ $answer =~ GDBus\.Error:$error:\ .+ ]] && pass "$what: ${answer#*GDBus.Error:}" || fail "$what: wanted $error, got $answer"
}
# The first state of a fresh simulated keyboard, kept to tell a change from none.
lighting() { "$ctl" lighting --simulate="$1" --profile "$2"; }
keymaps() { local p; for p in 1 2 3; do "$ctl" keymap --simulate="$1" --profile "$p"; done; }

# --- with the simulated keyboard ---
x_session_user "$work/sim"
state=$work/sim.state
# A profile file whose key A of profile 1 sends Left Shift (records of 16
# bytes from byte 64; A is record 30), and what a keyboard holds after it.
"$ctl" backup --simulate="$work/fresh.state" "$work/shift.fwc" >/dev/null
printf '\x02\x00\x00\x00\x2a\x00\x00\x00' | dd of="$work/shift.fwc" bs=1 seek=$((64 + 16 * 30)) conv=notrunc status=none
"$ctl" restore --simulate="$work/restored.state" "$work/shift.fwc" >/dev/null || fail "tolvarenctl could not restore the file"
[ "$(keymaps "$work/restored.state")" != "$(keymaps "$work/fresh.state")" ] ||
  fail "the file holds what a fresh keyboard does: nothing to tell apart"
lighting "$work/fresh.state" 2 | grep -qx 'Brightness: 4' || fail "a fresh keyboard's profile 2 is not at brightness 4"
echo "not a profile file" >"$work/text.fwc"

gdbus monitor --session --dest $name >"$work/monitor.log" 2>&1 &
pids+=($!)
if open_program "$program" "$state" && wait_for 20 bash -c "[ \"\$(gdbus call --session --dest $name --object-path $object \
     --method org.freedesktop.DBus.Properties.Get $name Connected 2>/dev/null)\" = '(<true>,)' ]"; then
  pass "the program is on the bus with the keyboard connected"
else
  fail "the program is not on the bus, or the keyboard never connected: $(property Connected)"
  x_session_verdict "" "$work/program.log"
fi
[ "$(property ActiveProfile)" = "(<uint32 1>,)" ] && pass "ActiveProfile is 1" || fail "ActiveProfile: $(property ActiveProfile)"
first_owner=$(owner)

expect_done "SwitchProfile 2" SwitchProfile 2
expect_done "SetLighting Brightness 1" SetLighting "{'Brightness': <uint32 1>}"
[ "$(property ActiveProfile)" = "(<uint32 2>,)" ] && pass "ActiveProfile follows" || fail "ActiveProfile: $(property ActiveProfile)"
[ "$(property Brightness)" = "(<uint32 1>,)" ] && pass "Brightness follows" || fail "Brightness: $(property Brightness)"

# Refusals: error, what, method and arguments; nothing of them is written.
while IFS='|' read -r error what method argument; do
  [ -n "$error" ] && expect_error "$error" "$what" "$method" "$argument"
done <<EOF
org.tolvaren.Tolvaren.Error.OutOfRange|profile 0|SwitchProfile|0
org.tolvaren.Tolvaren.Error.OutOfRange|profile 4|SwitchProfile|4
org.tolvaren.Tolvaren.Error.OutOfRange|brightness 5|SetLighting|{'Brightness': <5>}
org.tolvaren.Tolvaren.Error.OutOfRange|negative speed|SetLighting|{'Speed': <-1>}
org.tolvaren.Tolvaren.Error.OutOfRange|a colour of five digits|SetLighting|{'Color': <'12345'>}
org.tolvaren.Tolvaren.Error.OutOfRange|an unknown four-colour name|SetLighting|{'FourColor': <'purple'>}
org.tolvaren.Tolvaren.Error.OutOfRange|a mode the keyboard does not offer|SetLighting|{'LightingMode': <19>}
org.tolvaren.Tolvaren.Error.OutOfRange|a brightness out of range after a good mode|SetLighting|{'LightingMode': <4>, 'Brightness': <7>}
org.tolvaren.Tolvaren.Error.NotInMode|a direction for a mode without one|SetLighting|{'LightingMode': <4>, 'Direction': <'forward'>}
org.freedesktop.DBus.Error.InvalidArgs|a field of another name|SetLighting|{'Glow': <1>}
org.freedesktop.DBus.Error.InvalidArgs|a brightness that is a word|SetLighting|{'Brightness': <'high'>}
org.tolvaren.Tolvaren.Error.BadFile|a relative restore path|RestoreFile|shift.fwc
org.tolvaren.Tolvaren.Error.BadFile|a file that is not there|RestoreFile|$work/missing.fwc
org.tolvaren.Tolvaren.Error.BadFile|a text file|RestoreFile|$work/text.fwc
org.tolvaren.Tolvaren.Error.BadFile|a folder|RestoreFile|$work
org.tolvaren.Tolvaren.Error.BadFile|a relative backup path|BackupFile|backup.fwc
org.tolvaren.Tolvaren.Error.Failed|a backup into a missing folder|BackupFile|$work/missing/backup.fwc
org.tolvaren.Tolvaren.Error.OutOfRange|an empty application id|SetForegroundApplication|
org.tolvaren.Tolvaren.Error.OutOfRange|an application id of 256 bytes|SetForegroundApplication|$(printf 'a%.0s' {1..256})
EOF
[ "$(property LightingMode)" = "(<uint32 1>,)" ] && pass "the refused mode change left mode 1" ||
  fail "a refused call changed the mode: $(property LightingMode)"
expect_done "SetForegroundApplication of 255 bytes" SetForegroundApplication "$(printf 'a%.0s' {1..255})"

expect_done "BackupFile" BackupFile "$work/backup.fwc"
[ -s "$work/backup.fwc" ] && pass "the backup is written" || fail "no backup file"
expect_done "RestoreFile" RestoreFile "$work/shift.fwc"

# A second start hands OPEN over and ends; the name stays the first's.
timeout 20 "$program" --simulate="$state" >"$work/second.log" 2>&1 && pass "a second start ended with 0" ||
  fail "the second start failed: $(cat "$work/second.log")"
[ -n "$first_owner" ] && [ "$(owner)" = "$first_owner" ] && pass "the name stays the first instance's" ||
  fail "the name's owner changed: $first_owner, now $(owner)"
grep -q "session-bus" "$work/second.log" && fail "the second start spoke of the bus: $(cat "$work/second.log")"

close_program "$program" && pass "the program ended" || fail "the program did not end on /Kill"
"$ctl" profile --simulate="$state" | grep -qx 'Active profile: 2' && pass "the keyboard's active profile is 2" ||
  fail "the keyboard's active profile: $("$ctl" profile --simulate="$state")"
lighting "$state" 2 | grep -qx 'Brightness: 1' && pass "profile 2's brightness is 1 on the keyboard" ||
  fail "profile 2 on the keyboard: $(lighting "$state" 2)"
lighting "$state" 1 | grep -qx 'Brightness: 4' && pass "profile 1's brightness is untouched" ||
  fail "profile 1 on the keyboard: $(lighting "$state" 1)"
lighting "$state" 2 | grep -qx 'Mode: 1 (.*)' && pass "profile 2's mode is untouched" ||
  fail "a refused call changed profile 2: $(lighting "$state" 2)"
[ "$(keymaps "$state")" = "$(keymaps "$work/restored.state")" ] && pass "the keyboard holds the restored file" ||
  fail "the keyboard does not hold the file restored over the bus"
grep -q "$name.ProfileChanged (uint32 2,)" "$work/monitor.log" && pass "ProfileChanged(2) was signalled" ||
  fail "no ProfileChanged(2) in: $(cat "$work/monitor.log")"
grep -q "PropertiesChanged.*'Brightness': <uint32 1>" "$work/monitor.log" && pass "PropertiesChanged carried Brightness 1" ||
  fail "no PropertiesChanged with Brightness 1 in: $(cat "$work/monitor.log")"

# --- with no keyboard: the program on the machine's own devices ---
if compgen -G "/sys/bus/hid/devices/*:0C45:5004.*" >/dev/null; then
  echo "skipped: a real keyboard is connected here, so no call can be refused for its absence"
else
  x_session_user "$work/none"
  "$program" >"$work/none.log" 2>&1 &
  program_pid=$!
  pids+=($program_pid)
  if wait_for 30 bash -c "gdbus introspect --session --dest $name --object-path $object >/dev/null 2>&1"; then
    pass "without a keyboard the program is on the bus"
    sleep 1  # the first search for the keyboard
    [ "$(property Connected)" = "(<false>,)" ] && pass "Connected is false" || fail "Connected: $(property Connected)"
    [ "$(property ActiveProfile)" = "(<uint32 0>,)" ] && pass "ActiveProfile is 0" || fail "ActiveProfile: $(property ActiveProfile)"
    expect_error org.tolvaren.Tolvaren.Error.NoKeyboard "SwitchProfile without a keyboard" SwitchProfile 1
    expect_error org.tolvaren.Tolvaren.Error.NoKeyboard "SetLighting without a keyboard" SetLighting "{'Brightness': <2>}"
    expect_error org.tolvaren.Tolvaren.Error.NoKeyboard "RestoreFile without a keyboard" RestoreFile "$work/shift.fwc"
    expect_error org.tolvaren.Tolvaren.Error.NoKeyboard "BackupFile without a keyboard" BackupFile "$work/none.fwc"
  else
    fail "without a keyboard the program is not on the bus"
  fi
  close_program "$program" && pass "the program ended" || fail "the program did not end on /Kill"
fi

# --- no session bus, and one that cannot be reached: one line, and the program runs on ---
for bus in unset unreachable; do
  x_session_user "$work/$bus"
  if [ $bus = unset ]; then
    env -u DBUS_SESSION_BUS_ADDRESS "$program" --simulate >"$work/$bus.log" 2>&1 &
  else
    DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus "$program" --simulate >"$work/$bus.log" 2>&1 &
  fi
  program_pid=$!
  pids+=($program_pid)
  wait_for 30 main_window >/dev/null && pass "the window opens with the bus $bus" || fail "no window with the bus $bus"
  sleep 1
  lines=$(grep -c "running without the session-bus interface" "$work/$bus.log")
  [ "$lines" -eq 1 ] && pass "one warning line with the bus $bus: $(grep session-bus "$work/$bus.log")" ||
    fail "$lines warning lines with the bus $bus: $(cat "$work/$bus.log")"
  program_gone && fail "the program ended with the bus $bus"
  close_program "$program" && pass "the program ended on /Kill (bus $bus)" || fail "the program did not end (bus $bus)"
done

x_session_verdict "bus session" "$work/program.log" "$work/monitor.log"
