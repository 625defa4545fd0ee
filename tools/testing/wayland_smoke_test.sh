#!/bin/bash
# The program on a Wayland desktop without an X server: a headless Weston of
# its own, QT_QPA_PLATFORM=wayland. The window maps (Qt's Wayland log shows
# the toplevel configured and a frame attached to it), a second start hands
# OPEN over and ends with 0, and /Kill ends the program with 0.
#
#   wayland_smoke_test.sh TOLVAREN_BINARY
#
# Exit status 77 (skipped) when Weston or Qt's Wayland platform plugin is missing.
set -u
program=$1
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
wait_for() {  # SECONDS COMMAND...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}

command -v weston >/dev/null || { echo "skipped: weston is not installed"; exit 77; }
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  { echo "skipped: Qt's Wayland platform plugin (qt6-wayland) is not installed"; exit 77; }

# The compositor and everything the program keeps, in the scratch folder; no X.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export WAYLAND_DISPLAY=tolvaren-smoke QT_QPA_PLATFORM=wayland
unset DISPLAY
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
weston --backend=headless-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --idle-time=0 \
  --log="$work/weston.log" >/dev/null 2>&1 &
pids+=($!)
wait_for 20 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || { cat "$work/weston.log"; fail "weston did not start"; exit 1; }

QT_LOGGING_RULES="qt.qpa.wayland=true;qt.qpa.wayland.backingstore=true" "$program" --simulate >"$work/program.log" 2>&1 &
first=$!
pids+=($first)
mapped() {
  grep -q 'Applied pending xdg_toplevel configure' "$work/program.log" &&
    grep -q 'qt.qpa.wayland.backingstore: handleUpdate' "$work/program.log"
}
wait_for 30 mapped && pass "the window mapped on Wayland" || fail "the window did not map: $(tail -20 "$work/program.log")"
kill -0 "$first" 2>/dev/null && pass "the program runs" || fail "the program ended: $(tail -20 "$work/program.log")"

timeout 20 "$program" >"$work/second.log" 2>&1 && pass "a second start ended with 0" || fail "the second start failed: $(cat "$work/second.log")"
kill -0 "$first" 2>/dev/null && pass "the first instance still runs" || fail "the first instance ended"
timeout 20 "$program" /Kill >>"$work/second.log" 2>&1 && pass "/Kill ended with 0" || fail "/Kill failed"
if wait_for 20 bash -c "! kill -0 $first 2>/dev/null"; then
  wait "$first"; code=$?
  [ "$code" -eq 0 ] && pass "the instance ended with 0 after KILL" || fail "the instance ended with $code"
else
  fail "the instance did not end after KILL"
fi

# What the program itself says; Qt's Wayland debug lines are ours to ask for.
if grep -v '^qt\.qpa\.wayland' "$work/program.log" | grep -q .; then
  echo "-- the program's other output:"
  grep -v '^qt\.qpa\.wayland' "$work/program.log"
fi
[ "$failures" -eq 0 ] && echo "wayland: all checks passed"
[ "$failures" -eq 0 ]
