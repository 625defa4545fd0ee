#!/usr/bin/env bash
# Two tolvarenctl restores of different files started at the same moment
# against one simulated keyboard (one state file), each with its own trace,
# 50 rounds. In every round the two BeginTransfer ... EndTransfer windows (the
# traces' monotonic time stamps share one clock) and the two commands' whole
# conversations do not overlap, both restores succeed, and the keyboard ends
# holding what one of the files alone gives. A holder that keeps the keyboard
# makes the other wait, say so after a second and give up after ten.
set -euo pipefail
ctl=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/run"
mkdir -m 700 "$dir/run"
failed=0
check() { if ! eval "$2"; then echo "FAIL: $1"; failed=1; fi; }

# Two profile files that differ from the keyboard and from each other.
"$ctl" profile --simulate="$dir/base" 1 >/dev/null
cp "$dir/base" "$dir/made-a"
"$ctl" assign --simulate="$dir/made-a" --profile 2 Q=W CapsLock=disabled >/dev/null
"$ctl" backup --simulate="$dir/made-a" "$dir/a.fwc" >/dev/null
cp "$dir/base" "$dir/made-b"
"$ctl" assign --simulate="$dir/made-b" --profile 3 Q=E A=mouse:left >/dev/null
"$ctl" backup --simulate="$dir/made-b" "$dir/b.fwc" >/dev/null

# What each file alone leaves on the keyboard.
for f in a b; do
  cp "$dir/base" "$dir/alone-$f"
  "$ctl" restore --simulate="$dir/alone-$f" "$dir/$f.fwc" >/dev/null
done
check "the two files leave different keyboards" '! cmp -s "$dir/alone-a" "$dir/alone-b"'

# "first last" time stamps: of the transfer (first BeginTransfer written to
# last EndTransfer written) or of every report of the trace.
transfer() { awk '$1 == "W" && $6 == "01" && !b { b = $2 } $1 == "W" && $6 == "02" { e = $2 } END { print b, e }' "$1"; }
whole() { awk 'NR == 1 { b = $2 } { e = $2 } END { print b, e }' "$1"; }
apart() {
  local a1 a2 b1 b2
  read -r a1 a2 <<<"$1"
  read -r b1 b2 <<<"$2"
  [[ -n $a1 && -n $a2 && -n $b1 && -n $b2 ]] && { ((a2 <= b1)) || ((b2 <= a1)); }
}

# The replies take a millisecond each, so that each restore lasts long
# enough (about a tenth of a second) for the two to meet.
export TOLVAREN_SIM_LATENCY_MS=1
for ((round = 1; round <= 50; round++)); do
  cp "$dir/base" "$dir/state"
  : >"$dir/trace-a"
  : >"$dir/trace-b"
  "$ctl" restore --simulate="$dir/state" --trace "$dir/trace-a" "$dir/a.fwc" >/dev/null 2>"$dir/err-a" &
  pa=$!
  "$ctl" restore --simulate="$dir/state" --trace "$dir/trace-b" "$dir/b.fwc" >/dev/null 2>"$dir/err-b" &
  pb=$!
  ra=0 rb=0
  wait "$pa" || ra=$?
  wait "$pb" || rb=$?
  check "round $round: both restores succeed ($ra $rb)" '[[ $ra == 0 && $rb == 0 ]]'
  check "round $round: the transfers do not overlap ($(transfer "$dir/trace-a") / $(transfer "$dir/trace-b"))" \
    'apart "$(transfer "$dir/trace-a")" "$(transfer "$dir/trace-b")"'
  check "round $round: the commands' conversations do not overlap" \
    'apart "$(whole "$dir/trace-a")" "$(whole "$dir/trace-b")"'
  check "round $round: the keyboard holds one file's whole result" \
    'cmp -s "$dir/state" "$dir/alone-a" || cmp -s "$dir/state" "$dir/alone-b"'
  ((failed == 0)) || break
done
unset TOLVAREN_SIM_LATENCY_MS

# A holder that does not let go: a restore whose replies take 400 ms each
# holds the keyboard for most of a minute; the restore that waits for it says
# so after a second and gives up after ten with exit 1, having sent nothing.
cp "$dir/base" "$dir/state"
: >"$dir/trace-hold"
TOLVAREN_SIM_LATENCY_MS=400 "$ctl" restore --simulate="$dir/state" --trace "$dir/trace-hold" "$dir/a.fwc" \
  >/dev/null 2>&1 &
holder=$!
# It holds the keyboard from before its first report on.
for ((i = 0; i < 200; i++)); do grep -q '^W' "$dir/trace-hold" && break; sleep 0.05; done
: >"$dir/trace-b"
rc=0
"$ctl" restore --simulate="$dir/state" --trace "$dir/trace-b" "$dir/b.fwc" >/dev/null 2>"$dir/err-b" || rc=$?
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
check "the waiter gives up with 1 (rc $rc)" '[[ $rc == 1 ]]'
check "it said it was waiting" 'grep -q "^tolvarenctl: waiting for another Tolvaren program to finish with the keyboard$" "$dir/err-b"'
check "it said why it gave up" 'grep -q "^tolvarenctl: another Tolvaren program kept the keyboard busy for 10 seconds; nothing was sent$" "$dir/err-b"'
check "it sent nothing" '! grep -q "^W" "$dir/trace-b"'

exit "$failed"
