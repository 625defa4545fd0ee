#!/usr/bin/env bash
# tolvarenctl profile, backup, show and restore against the simulated
# keyboard kept in a state file: a hand-made profile file goes to the
# keyboard and comes back the same; bad files leave the keyboard untouched.
set -euo pipefail
ctl=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data"
state="$dir/state"
failed=0
check() { if ! eval "$2"; then echo "FAIL: $1"; failed=1; fi; }
# put FILE OFFSET HEXBYTES...: overwrites bytes of FILE in place.
put() {
  local file=$1 offset=$2; shift 2
  local hex
  hex=$(printf '\\x%s' "$@")
  printf "$hex" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
byte() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }

# --- profile ---
check "fresh keyboard is on profile 1" '[ "$("$ctl" profile --simulate="$state")" = "Active profile: 1" ]'
"$ctl" profile --simulate="$state" 3 >/dev/null
check "profile 3 is kept" '[ "$("$ctl" profile --simulate="$state")" = "Active profile: 3" ]'
check "and info agrees" '"$ctl" info --simulate="$state" | grep -qx "Active profile: 3 of 3"'
set +e
"$ctl" profile --simulate="$state" 4 2>/dev/null; rc=$?
check "profile 4 is bad usage" '[ $rc -eq 2 ]'
"$ctl" profile 0 --simulate 2>/dev/null; rc=$?
check "profile 0 is bad usage" '[ $rc -eq 2 ]'
set -e

# --- a state file that cannot be written fails the command ---
set +e
err=$("$ctl" profile --simulate="$dir/no-such-folder/state" 2 2>&1 >/dev/null); rc=$?
check "unsaved profile change fails" '[ $rc -eq 1 ]'
check "and says why" 'grep -q "state file could not be written" <<<"$err"'
set -e

# --- backup onto what is not a plain file ---
mkfifo "$dir/fifo"
set +e
err=$("$ctl" backup --simulate="$state" "$dir/fifo" 2>&1 >/dev/null); rc=$?
set -e
check "backup to a FIFO is refused" '[ $rc -eq 2 ] && grep -q "not a regular file" <<<"$err" && [ -p "$dir/fifo" ]'
"$ctl" backup --simulate="$state" "$dir/target.fwc" >/dev/null
ln -s target.fwc "$dir/link.fwc"
"$ctl" backup --simulate="$state" "$dir/link.fwc" >/dev/null
check "backup through a link keeps the link" '[ -L "$dir/link.fwc" ] && [ "$(readlink "$dir/link.fwc")" = target.fwc ]'
rm "$dir/link.fwc" "$dir/target.fwc"

# --- backup of the fresh keyboard ---
"$ctl" backup --simulate="$state" "$dir/fresh.fwc" >/dev/null
check "empty backup size" '[ "$(stat -c %s "$dir/fresh.fwc")" -eq 32832 ]'
check "empty backup header" '[ "$(od -An -tx1 -N16 "$dir/fresh.fwc" | tr -d " \n")" = 46442000030001004080000000080000 ]'
out=$("$ctl" show "$dir/fresh.fwc")
check "empty show" 'grep -qx "Profile 2: every key does its own function" <<<"$out" && grep -qx "No macros" <<<"$out"'

# --- a backup that cannot be written, a language file that is not there ---
printf 'a plain file' >"$dir/plain"
set +e
err=$("$ctl" backup --simulate="$state" "$dir/plain/backup.fwc" 2>&1 >/dev/null); rc=$?
set -e
check "backup under a plain file fails" '[ $rc -eq 2 ] && grep -q "cannot write $dir/plain/backup.fwc" <<<"$err"'
check "and leaves the file as it was" '[ "$(cat "$dir/plain")" = "a plain file" ]'
mkdir "$dir/no-language"
err=$(LC_ALL=C TOLVAREN_PROGRAM_DIR="$dir/no-language" "$ctl" show "$dir/fresh.fwc" 2>&1 >/dev/null)
check "a missing language file is named once" \
  '[ "$(grep -c "language file $dir/no-language/Lang0409.ini is missing" <<<"$err")" -eq 1 ]'

# --- a hand-made file: one macro and an assignment on each profile ---
made="$dir/made.fwc"
cp "$dir/fresh.fwc" "$made"
head -c 16512 /dev/zero >>"$made"
sum=$(byte "$made" 31)
put "$made" 8 c0 c0   # total 32832 + 16512
put "$made" 14 01     # one macro
put "$made" 31 "$(printf %02x $(( (sum + 0x80 + 0x40 + 1) % 256 )))"
m=32832
put "$made" $m 48 00 69 00                          # name "Hi"
put "$made" $((m + 500)) 02                         # played twice
put "$made" $((m + 506)) 01 00 02 00                # id 1, 2 steps
put "$made" $((m + 512)) 78 00 00 00 1e 00 00 00    # A press, 120 ms
put "$made" $((m + 520)) 00 00 00 00 1e 00 01 00    # A release
put "$made" $((64 + 16 * 30)) 02 00 00 00 2a 00 00 00           # profile 1: A sends Left Shift
put "$made" $((64 + 8192 + 16 * 30)) 07 00 00 00 01 00 00 00    # profile 2: A plays/pauses
put "$made" $((64 + 16384 + 16 * 31)) 04 00 01 00 01 00 00 00   # profile 3: S plays the macro
out=$("$ctl" show "$made")
check "show: key" 'grep -q "^  A.*Left Shift" <<<"$out"'
check "show: media" 'grep -q "^  A.*Media" <<<"$out"'
check "show: macro key" 'grep -q "^  S.*Macro.*Hi" <<<"$out"'
check "show: macro" 'grep -qx "  1. Hi (id 1, played 2 times, 2 steps)" <<<"$out"'
check "show: steps" 'grep -qx "     A press, then 120 ms" <<<"$out" && grep -qx "     A release" <<<"$out"'

# --- restore, then read back: the same configuration ---
"$ctl" restore --simulate="$state" "$made" >/dev/null
"$ctl" backup --simulate="$state" "$dir/back.fwc" >/dev/null
check "restored file reads back the same" \
  'diff <("$ctl" show "$made" | tail -n +2) <("$ctl" show "$dir/back.fwc" | tail -n +2) >&2'
check "read back has the macro" '[ "$(byte "$dir/back.fwc" 14)" -eq 1 ]'

# --- a keyboard that spoils a key-map write: the read-back says so, exit 1 ---
spoilt() {  # spoilt STATE: restore of $made to a keyboard that corrupts its first key-map piece
  TOLVAREN_SIM_SPOIL_WRITE="8 1 corrupt" "$ctl" restore --simulate="$1" "$made" >/dev/null 2>"$dir/err"
}
set +e
spoilt "$dir/spoilt1"; rc=$?
set -e
check "spoilt write: restore exits 1" '[ $rc -eq 1 ]'
check "spoilt write: the reason is given" 'grep -q "^tolvarenctl: the keyboard did not keep" "$dir/err"'
settings="$XDG_CONFIG_HOME/Tolvaren_Marquel/Halvoren Q318-RGB Keyboard.ini"
mkdir -p "$(dirname "$settings")"
printf '[PROFILES]\nReadBackCheck=0\n' >"$settings"
check "check turned off: the same keyboard passes" 'spoilt "$dir/spoilt2"'
rm -f "$settings"

# --- bad files: exit 2 with a reason, keyboard untouched ---
bad() {  # bad NAME: restore and show of $dir/NAME fail with 2, the keyboard is not written
  local name=$1 before rc
  before=$(md5sum <"$state")
  set +e
  "$ctl" restore --simulate="$state" "$dir/$1" 2>"$dir/err"; rc=$?
  set -e
  check "$1: restore exits 2" '[ $rc -eq 2 ]'
  check "$1: a reason is given" 'grep -q "^tolvarenctl: .*$name: ." "$dir/err"'
  check "$1: keyboard untouched" '[ "$(md5sum <"$state")" = "$before" ]'
  set +e
  "$ctl" show "$dir/$1" >/dev/null 2>&1; rc=$?
  set -e
  check "$1: show exits 2" '[ $rc -eq 2 ]'
}
cp "$made" "$dir/checksum.fwc"; put "$dir/checksum.fwc" 31 00
bad checksum.fwc
cp "$made" "$dir/flag.fwc"; put "$dir/flag.fwc" 30 02; put "$dir/flag.fwc" 31 "$(printf %02x $(( ($(byte "$made" 31) + 2) % 256 )))"
bad flag.fwc
head -c 49000 "$made" >"$dir/short.fwc"   # valid header, macro cut off
bad short.fwc
head -c 32831 "$dir/fresh.fwc" >"$dir/tiny.fwc"
bad tiny.fwc
bad missing.fwc
exit $failed
