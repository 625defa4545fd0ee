#!/usr/bin/env bash
# tolvarenctl watch against the simulated keyboard, driven by script steps:
# connection, the keyboard's events, unplug and replug each give their line,
# and an interrupt ends it cleanly with status 0.
set -euo pipefail
ctl=$1
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
failed=0
check() { if ! eval "$2"; then echo "FAIL: $1"; failed=1; fi; }

# Waits (generously) until the output holds at least N lines.
wait_lines() {
  local n=$1 i
  for ((i = 0; i < 600; i++)); do
    [ "$(wc -l <"$dir/out")" -ge "$n" ] && return 0
    sleep 0.1
  done
  return 1
}

# The test drives the simulated keyboard through standard input, one step at
# a time, each once the line of the step before has come.
mkfifo "$dir/in"
"$ctl" watch --simulate --sim-script - <"$dir/in" >"$dir/out" 2>"$dir/err" &
pid=$!
exec 3>"$dir/in"
check "connection line" 'wait_lines 1'
echo "event 0x1811; event 0x1810; event 0x0401; event 0x0042; event 0" >&3
check "event lines" 'wait_lines 4'
echo "unplug" >&3
check "disconnection line" 'wait_lines 5'
echo "plug" >&3
check "reconnection line" 'wait_lines 6'
kill -INT "$pid"
set +e
wait "$pid"; rc=$?
set -e
pid=
exec 3>&-
check "interrupt exits 0" '[ $rc -eq 0 ]'

expected='connected (macro capacity 8192 bytes)
event 0x1811: alternate tray icon
event 0x1810: connection tray icon again
event 0x0401: profile changed on the keyboard
disconnected
connected (macro capacity 8192 bytes)'
check "the lines, in order" '[ "$(cat "$dir/out")" = "$expected" ]'
check "the banner on standard error" 'grep -q "Ctrl-C to stop" "$dir/err"'

# A keyboard the user may not open is reported as that, once.
"$ctl" watch --simulate --sim-script 'deny' >"$dir/out" 2>"$dir/err" &
pid=$!
for ((i = 0; i < 600; i++)); do grep -q "udev rule" "$dir/err" && break; sleep 0.1; done
sleep 2.5  # more than two searches
kill -TERM "$pid"
set +e
wait "$pid"; rc=$?
set -e
pid=
check "terminate exits 0" '[ $rc -eq 0 ]'
check "permission problem reported once" '[ "$(grep -c "may not open it" "$dir/err")" -eq 1 ]'
check "no connection line" '[ ! -s "$dir/out" ]'

set +e
"$ctl" watch --sim-script 'plug' 2>/dev/null; rc=$?
check "script without --simulate exits 2" '[ $rc -eq 2 ]'
"$ctl" watch --simulate --sim-script 'reboot' 2>/dev/null; rc=$?
check "bad script exits 2" '[ $rc -eq 2 ]'
exit $failed
