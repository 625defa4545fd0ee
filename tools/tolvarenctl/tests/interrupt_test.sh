#!/usr/bin/env bash
# tolvarenctl restore cut off at moments through its send, against the
# simulated keyboard in a state file with 2 ms per reply. SIGINT and SIGTERM:
# the transfer is closed with EndTransfer, the exit status is 130 or 143 and
# standard error says how to repair; SIGKILL: nothing is closed. Either way
# the next info reports the unfinished send and resend makes the keyboard's
# memory what a restore that ran to its end makes it.
set -euo pipefail
ctl=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data"
failed=0
check() { if ! eval "$2"; then echo "FAIL: $1"; failed=1; fi; }
put() {
  local file=$1 offset=$2; shift 2
  local hex
  hex=$(printf '\\x%s' "$@")
  printf "$hex" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
byte() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
# The command byte of each report written, in order (trace: W|R ms bytes...).
written() { awk '$1 == "W" { print $6 }' "$1"; }

# A keyboard whose memory was changed once, so that its state file exists.
"$ctl" profile --simulate="$dir/before" 2 >/dev/null

# A profile file with one long macro, so that the send is long: 1800 steps
# (key presses and releases) fill most of the macro memory.
made="$dir/made.fwc"
"$ctl" backup --simulate="$dir/before" "$made" >/dev/null
head -c 16512 /dev/zero >>"$made"
sum=$(byte "$made" 31)
put "$made" 8 c0 c0
put "$made" 14 01
put "$made" 31 "$(printf %02x $(( (sum + 0x80 + 0x40 + 1) % 256 )))"
m=32832
steps=1800
put "$made" $m 4c 00 6f 00 6e 00 67 00       # name "Long"
put "$made" $((m + 500)) 01
put "$made" $((m + 506)) 01 00 $(printf '%02x %02x' $((steps % 256)) $((steps / 256)))
pair=$(printf '\\x%s' 78 00 00 00 1e 00 00 00 00 00 00 00 1e 00 01 00)
for ((i = 0; i < steps / 2; i++)); do printf "$pair"; done |
  dd of="$made" bs=1 seek=$((m + 512)) conv=notrunc status=none
put "$made" $((64 + 16 * 30)) 02 00 00 00 2a 00 00 00   # profile 1: A sends Left Shift

# What a restore that runs to its end leaves.
cp "$dir/before" "$dir/whole"
"$ctl" restore --simulate="$dir/whole" "$made" >/dev/null
check "the reference restore changed the keyboard" '! cmp -s "$dir/before" "$dir/whole"'

# cut SIGNAL DELAY_MS: a restore from the "before" keyboard, sent the signal
# DELAY_MS after its BeginTransfer went out; rc, err and trace are left.
cut() {
  cp "$dir/before" "$dir/state"
  : >"$dir/trace"
  TOLVAREN_SIM_LATENCY_MS=2 "$ctl" restore --simulate="$dir/state" --trace "$dir/trace" "$made" \
    >/dev/null 2>"$dir/err" &
  local pid=$! waited=0
  until written "$dir/trace" | grep -qx 01; do
    sleep 0.002
    if ((++waited > 5000)); then echo "FAIL: no BeginTransfer"; failed=1; break; fi
  done
  sleep "$(printf '0.%03d' "$2")"
  kill -s "$1" "$pid"
  set +e
  { wait "$pid"; } 2>/dev/null
  rc=$?
  set -e
  if ! cmp -s "$dir/state" "$dir/whole"; then cutShort=$((cutShort + 1)); fi
}
cutShort=0

repaired() {  # repaired LABEL: info reports the unfinished send and resend repairs it
  local out
  out=$("$ctl" info --simulate="$dir/state")
  check "$1: info reports the unfinished send" \
    'grep -q "^Unfinished send: .*partial configuration.*tolvarenctl resend" <<<"$out"'
  "$ctl" resend --simulate="$dir/state" >/dev/null
  check "$1: resend makes the keyboard what the file makes it" 'cmp -s "$dir/state" "$dir/whole"'
  check "$1: and then nothing is unfinished" '! "$ctl" info --simulate="$dir/state" | grep -q "^Unfinished"'
}

for signal in INT TERM; do
  status=$([ $signal = INT ] && echo 130 || echo 143)
  for ((moment = 0; moment < 20; moment++)); do
    label="SIG$signal after ${moment}0 ms"
    cut $signal $((moment * 10))
    check "$label: exit status $status" '[ $rc -eq $status ]'
    check "$label: EndTransfer after the last BeginTransfer" \
      '[ "$(written "$dir/trace" | grep -x "0[12]" | tail -1)" = 02 ]'
    check "$label: says how to repair" \
      'grep -q "partial configuration.*tolvarenctl resend" "$dir/err"'
    repaired "$label"
  done
done

for ((moment = 0; moment < 10; moment++)); do
  label="SIGKILL after $((moment * 20)) ms"
  cut KILL $((moment * 20))
  check "$label: killed" '[ $rc -eq 137 ]'
  repaired "$label"
done

# The moments fall inside the send: most runs left the keyboard short of the file.
check "most runs were cut off before the keyboard held the file ($cutShort of 50)" '[ $cutShort -ge 30 ]'

# A send that ran to its end leaves nothing unfinished, and resend has nothing to do.
"$ctl" restore --simulate="$dir/state" "$made" >/dev/null
check "a whole restore leaves nothing unfinished" '! "$ctl" info --simulate="$dir/state" | grep -q "^Unfinished"'
check "resend without an unfinished send sends nothing" \
  '"$ctl" resend --simulate="$dir/state" --trace "$dir/nothing" | grep -q "^No unfinished send" &&
   [ -z "$(written "$dir/nothing" | grep -x "0[12]")" ]'

exit $failed
