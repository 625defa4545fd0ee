#!/usr/bin/env bash
# tolvarenctl info against the simulated keyboard: its output, the trace of
# the ReadDeviceInfo exchange, a state file, and the exit codes.
set -euo pipefail
ctl=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
check() { if ! eval "$2"; then echo "FAIL: $1"; failed=1; fi; }

out=$("$ctl" info --simulate --trace "$dir/trace")
check "active profile" 'grep -qx "Active profile: 1 of 3" <<<"$out"'
check "macro capacity" 'grep -qx "Macro capacity: 8192 bytes" <<<"$out"'
check "lighting modes" 'grep -qx "Lighting modes: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 20" <<<"$out"'
# ReadDeviceInfo: 04 2f 00 03 2c then zeros, answered by a reply with the same header.
check "trace holds the request" 'grep -Eq "^W [0-9]+ 04 2f 00 03 2c 00 00 00( 00){56}$" "$dir/trace"'
check "trace holds the reply" 'grep -Eq "^R [0-9]+ 04 2f 00 03 2c 00 00 00 51( [0-9a-f]{2}){55}$" "$dir/trace"'

# A state file holding only a DeviceInfoBlock: active profile 2, 2 units of
# macro memory, mode 5 alone; the other areas keep the simulator's defaults.
{ printf '\x51\x31\x38\x02\x10\x00\x01\x00\x00\x00\x02\x02\x05'; head -c 31 /dev/zero; } >"$dir/state"
out=$(TOLVAREN_HID_TRACE="$dir/trace2" "$ctl" --simulate="$dir/state" info)
check "state file profile" 'grep -qx "Active profile: 3 of 3" <<<"$out"'
check "state file capacity" 'grep -qx "Macro capacity: 256 bytes" <<<"$out"'
check "state file modes" 'grep -qx "Lighting modes: 5" <<<"$out"'
check "environment trace" 'test "$(grep -c "^W " "$dir/trace2")" -eq 1'

set +e
"$ctl" info --no-such-option 2>/dev/null; rc=$?
check "usage error exits 2" '[ $rc -eq 2 ]'
"$ctl" frobnicate 2>/dev/null; rc=$?
check "unknown command exits 2" '[ $rc -eq 2 ]'
"$ctl" info --help >/dev/null; rc=$?
check "--help exits 0" '[ $rc -eq 0 ]'
exit $failed
