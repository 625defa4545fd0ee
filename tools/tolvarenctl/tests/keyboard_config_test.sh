#!/usr/bin/env bash
# tolvarenctl keymap and macros against a simulated keyboard whose memory
# comes from a state file (texts as the shipped language file has them): a small default matrix, an assigned key-map page
# and a macro area of two macros.
set -euo pipefail
ctl=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config"
failed=0
check() { if ! eval "$2"; then echo "FAIL: $1"; echo "$out"; failed=1; fi; }
zeros() { head -c "$1" /dev/zero; }

matrix() {  # Esc, A, G1 of bank B; the rest has no key
  printf '\x02\x02\x29\x02\x02\x04\x06\xa2\x0a'; zeros $((378 - 9))
}
{
  # DeviceInfoBlock: active profile 2 (byte 10), 64 units of macro memory.
  printf '\x51\x31\x38\x02\x10\x00\x01\x00\x00\x00\x01\x40\x01'; zeros 31
  zeros 126                     # lighting parameters
  matrix                        # page 0: nothing assigned
  # page 1: Esc plays the second macro, A sends left Shift, G1 sends Mute.
  printf '\x05\x01\x01\x02\x01\x02\x03\xe2\x00'; zeros $((378 - 9))
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00'; zeros $((378 - 9))  # page 2: Esc, A, G1 disabled
  matrix                        # the default matrix
  zeros 1536                    # per-key colours
  # Macro area: "Hi" (2 cycles) presses left Shift and waits 120 ms; the
  # second macro has no name, no steps and 3 cycles.
  printf '\xaa\x55\x24\x00\x02\x00\x01\x00'; zeros 8
  printf '\x14\x00\x20\x00'
  printf '\x01\x00\x02\x02\x0c\xa0\x01\x02\x48\x00\x69\x00'
  printf '\x00\x00\x03\x00'
} >"$dir/state"

out=$("$ctl" keymap --simulate="$dir/state")
check "active profile by default" 'grep -qx "Profile 2" <<<"$out"'
check "one line per key and G key" '[ "$(wc -l <<<"$out")" -eq $((1 + 104 + 1)) ]'
check "macro assignment" 'grep -qx "Esc: Macro (Macro 2)" <<<"$out"'
check "modifier assignment" 'grep -qx "A: Key (Left Shift)" <<<"$out"'
check "G key of bank B" 'grep -qx "Bank B G1: Media key (Mute)" <<<"$out"'
check "unassigned key" 'grep -qx "F1" <<<"$out"'

out=$("$ctl" keymap --profile 1 --simulate="$dir/state")
check "profile 1 is unassigned" 'grep -qx "Esc" <<<"$out" && grep -qx "A" <<<"$out" && grep -qx "Bank B G1" <<<"$out"'
out=$("$ctl" keymap --profile=3 --simulate="$dir/state")
check "disabled keys" 'grep -qx "Esc: " <<<"$out" && grep -qx "Bank B G1: " <<<"$out"'

out=$("$ctl" macros --simulate="$dir/state")
check "first macro" 'grep -qx "Macro 1: Hi (cycles 2, 1 step)" <<<"$out"'
check "its step" 'grep -qx "  ↓ Left Shift, 120 ms" <<<"$out"'
check "unnamed macro" 'grep -qx "Macro 2: Macro 2 (cycles 3, 0 steps)" <<<"$out"'

out=$("$ctl" macros --simulate)
check "no macros" 'grep -qx "No macros" <<<"$out"'

set +e
"$ctl" keymap --profile 4 --simulate 2>/dev/null; rc=$?
check "bad profile exits 2" '[ $rc -eq 2 ]'
"$ctl" macros extra --simulate 2>/dev/null; rc=$?
check "extra argument exits 2" '[ $rc -eq 2 ]'
exit $failed
