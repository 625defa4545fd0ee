#!/usr/bin/env bash
# tolvarenctl lighting and keycolors against the simulated keyboard kept in a
# state file: the fields written (trace and read back), the per-key colours
# sent from a user lighting file, and the usage errors. The command line counts
# profiles 1 to 3, so --profile 3 writes the record at 84.
set -euo pipefail
ctl=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export HOME=$dir XDG_DATA_HOME=$dir/data XDG_CONFIG_HOME=$dir/config
state=$dir/state
failed=0
check() { if ! eval "$2"; then echo "FAIL: $1"; failed=1; fi; }
# A written report as the trace shows it: command, length, offset (low, high), payload start.
written() { grep -Eq "^W [0-9]+ 04 [0-9a-f]{2} [0-9a-f]{2} $1" "$2"; }

# Mode 3 has no four-colour choice: it is set while mode 17 is in force.
"$ctl" lighting --simulate="$state" --profile 3 --trace "$dir/trace" \
  mode 17 four-color green mode 3 brightness 3 speed 1 direction forward color 0A141E report-rate 2
check "brightness 3 at offset 85" 'written "06 01 55 00 00 03" "$dir/trace"'
check "speed 1 at offset 86" 'written "06 01 56 00 00 01" "$dir/trace"'
check "colour: flag 0, then the three bytes" \
  'written "06 01 58 00 00 00" "$dir/trace" && written "06 03 59 00 00 0a 14 1e" "$dir/trace"'

out=$("$ctl" lighting --simulate="$state" --profile 3)
expected="Profile: 3
Mode: 3 (Rainbow sweep)
Brightness: 3
Speed: 1
Direction: forward
Multicolor: off
Color: 0A141E
Four-color: green
Report rate: 2"
check "profile 3 reads back" '[ "$out" = "$expected" ]'
out=$("$ctl" lighting --simulate="$state" --profile 1)
check "profile 1 untouched" 'grep -qx "Brightness: 4" <<<"$out" && grep -qx "Mode: 1 (Rainbow wave)" <<<"$out"'

"$ctl" lighting --simulate="$state" --profile 3 multicolor on direction back
out=$("$ctl" lighting --simulate="$state" --profile 3)
check "multicolour on" 'grep -qx "Multicolor: on" <<<"$out" && grep -qx "Color: 0A141E" <<<"$out"'
check "direction back" 'grep -qx "Direction: back" <<<"$out"'
# Without --profile the active profile (1 in the simulator) is meant.
"$ctl" lighting --simulate="$state" brightness 2
out=$("$ctl" lighting --simulate="$state" --profile 1)
check "active profile by default" 'grep -qx "Brightness: 2" <<<"$out"'

# The per-key colours of profile 2's file, user mode 4 (section Mode3), which
# becomes the present one; the user data folder is seeded on first use.
out=$("$ctl" keycolors --simulate="$state" --profile 2 --user-mode 4 --trace "$dir/trace2")
check "keycolors reports" 'grep -q "^Profile 2: sent user mode 4 (Gaming) of .*/UserDengColor_1.userd$" <<<"$out"'
check "eight colour writes" '[ "$(grep -Ec "^W [0-9]+ 04 [0-9a-f]{2} [0-9a-f]{2} 11 36 " "$dir/trace2")" -eq 8 ]'
check "first at 512" 'written "11 36 00 02 00 00 50 ff" "$dir/trace2"'
check "last at 890" 'written "11 36 7a 03" "$dir/trace2"'
check "present mode kept" 'grep -A1 "^\[PRESENTMODE\]" "$dir/data/Q318-RGB_ZM-2675-C/UserDengColor_1.userd" | grep -qx "mode=3"'
# Key colours of --profile 2 start at 44 + 126 + 3 * 378 + 378 + 512 in the state file.
check "keyboard memory holds key 0" '[ "$(od -An -tu1 -j 2194 -N3 "$state" | xargs)" = "0 80 255" ]'
out=$("$ctl" keycolors --simulate="$state" --profile 2)
check "present mode used by default" 'grep -q "sent user mode 4 (Gaming)" <<<"$out"'

# A field the mode in force lacks is refused before anything is written: the
# exchanges are those of showing the lighting, and the keyboard keeps its record.
commands() { cut -d' ' -f1,3- "$1"; }
"$ctl" lighting --simulate="$state" --profile 1 mode 6
"$ctl" lighting --simulate="$state" --profile 1 --trace "$dir/shown" >/dev/null
before=$("$ctl" lighting --simulate="$state" --profile 1)
set +e
while IFS='|' read -r pairs message; do
  rm -f "$dir/refused"  # --trace appends
  # shellcheck disable=SC2086
  err=$("$ctl" lighting --simulate="$state" --profile 1 --trace "$dir/refused" $pairs 2>&1 >/dev/null); rc=$?
  check "lighting $pairs exits 2" '[ $rc -eq 2 ]'
  check "lighting $pairs names the mode" '[ "$err" = "tolvarenctl: $message" ]'
  check "lighting $pairs writes nothing" '[ "$(commands "$dir/refused")" = "$(commands "$dir/shown")" ]'
done <<'EOF_CASES'
speed 3|lighting mode 6 (Static) has no speed
direction forward|lighting mode 6 (Static) has no direction
four-color red|lighting mode 6 (Static) has no four-color
brightness 2 mode 17 color 102030|lighting mode 17 (Four colours) has no color
mode 17 multicolor on|lighting mode 17 (Four colours) has no multicolor
mode 17 four-color blue mode 3 speed 2 mode 12 four-color blue|lighting mode 12 (Vertical wave) has no four-color
EOF_CASES
check "refused fields left the record alone" '[ "$("$ctl" lighting --simulate="$state" --profile 1)" = "$before" ]'
set -e
# The check follows the mode pairs: mode 17 has the four-colour choice.
"$ctl" lighting --simulate="$state" --profile 1 color 102030 mode 17 four-color yellow report-rate 1
out=$("$ctl" lighting --simulate="$state" --profile 1)
check "fields of the mode in force written" \
  'grep -qx "Mode: 17 (Four colours)" <<<"$out" && grep -qx "Four-color: yellow" <<<"$out" && grep -qx "Color: 102030" <<<"$out"'

set +e
for bad in "brightness 5" "speed" "mode 19" "mode x" "color 12345" "four-color pink" "frobnicate 1" "report-rate 4"; do
  # shellcheck disable=SC2086
  "$ctl" lighting --simulate="$state" --profile 3 $bad 2>/dev/null; rc=$?
  check "lighting $bad exits 2" '[ $rc -eq 2 ]'
done
"$ctl" lighting --simulate="$state" --profile 4 2>/dev/null; rc=$?
check "profile 4 exits 2" '[ $rc -eq 2 ]'
"$ctl" keycolors --simulate="$state" --user-mode 11 2>/dev/null; rc=$?
check "user mode 11 exits 2" '[ $rc -eq 2 ]'
"$ctl" lighting --help >/dev/null; rc=$?
check "--help exits 0" '[ $rc -eq 0 ]'
set -e
out=$("$ctl" lighting --simulate="$state" --profile 3)
check "refused changes sent nothing" 'grep -qx "Brightness: 3" <<<"$out"'
exit $failed
