#!/usr/bin/env bash
# tolvarenctl doctor: each check has its line, a failed one says what to do,
# and the exit status says whether all passed. The keyboard checks run on the
# simulated keyboard; the tray program check sees a process named tolvaren of
# this user; the bus checks run on a private session bus when
# dbus-run-session is there, and without any bus. It runs alone (RUN_SERIAL):
# the window tests start tolvaren themselves.
set -euo pipefail
ctl=$1
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data"
failed=0
check() { if ! grep -qE "$2" <<<"$out"; then echo "FAIL: $1"; echo "$out"; failed=1; fi; }

set +e
out=$(env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$dir/none" "$ctl" doctor --simulate); rc=$?
set -e
[ $rc -eq 1 ] || { echo "FAIL: a failed check gives exit status 1, not $rc"; failed=1; }
check "keyboard nodes" '^ok    keyboard nodes: the simulated keyboard$'
check "keyboard access" '^ok    keyboard access: '
# Other programs of this user on the machine may run tolvaren.
if ! pgrep -x -u "$(id -u)" tolvaren >/dev/null; then
  check "no tray program" '^FAIL  tray program: tolvaren is not running'
  check "what to do" '^      what to do: start it '
fi
check "no session bus" '^FAIL  session bus: no session bus'
check "no tray host without a bus" '^FAIL  tray host: not tried: no session bus'
check "udev rule" '^(ok|FAIL)  udev rule: '
[ "$(grep -c '^\(ok  \|FAIL\)' <<<"$out")" -eq 6 ] || { echo "FAIL: not six checks"; echo "$out"; failed=1; }
[ "$(grep -c '^FAIL' <<<"$out")" -eq "$(grep -c '^      what to do: ' <<<"$out")" ] ||
  { echo "FAIL: a failed check without what to do"; failed=1; }

# A program of this user named tolvaren is the tray program.
cp "$(command -v sleep)" "$dir/tolvaren"
"$dir/tolvaren" 60 &
pid=$!
for ((i = 0; i < 100; i++)); do  # until the child has become tolvaren
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = tolvaren ] && break
  sleep 0.05
done
set +e
out=$(env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$dir/none" "$ctl" doctor --simulate)
set -e
check "tray program running" "^ok    tray program: tolvaren runs \\(process [0-9]+\\)$"

if command -v dbus-run-session >/dev/null; then
  set +e
  out=$(dbus-run-session -- "$ctl" doctor --simulate 2>/dev/null)
  set -e
  check "session bus" '^ok    session bus: connected$'
  check "no tray host on a bare bus" '^FAIL  tray host: nothing on the session bus shows tray icons'
fi
exit $failed
