#!/usr/bin/env bash
# How many exchanges each subcommand makes with the keyboard, counted in its
# trace (one written report per exchange) against the fewest its job needs.
# The simulated keyboard holds the state of keyboard_config_test.sh: active
# profile 2, whose page plays a macro; page 1 plays none; a 36-byte macro area.
set -euo pipefail
ctl=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data"
failed=0
zeros() { head -c "$1" /dev/zero; }

matrix() { printf '\x02\x02\x29\x02\x02\x04\x06\xa2\x0a'; zeros $((378 - 9)); }
{
  printf '\x51\x31\x38\x02\x10\x00\x01\x00\x00\x00\x01\x40\x01'; zeros 31
  zeros 126
  matrix
  printf '\x05\x01\x01\x02\x01\x02\x03\xe2\x00'; zeros $((378 - 9))
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00'; zeros $((378 - 9))
  matrix
  zeros 1536
  printf '\xaa\x55\x24\x00\x02\x00\x01\x00'; zeros 8
  printf '\x14\x00\x20\x00'
  printf '\x01\x00\x02\x02\x0c\xa0\x01\x02\x48\x00\x69\x00'
  printf '\x00\x00\x03\x00'
} >"$dir/state"
# A profile file to restore, taken from the same keyboard (not counted).
"$ctl" backup --simulate="$dir/state" "$dir/saved.fwc" >/dev/null

# exchanges ARGS...: the number of reports the subcommand wrote, against a
# fresh copy of the keyboard (a subcommand that changes it saves the copy).
exchanges() {
  rm -f "$dir/trace"
  cp "$dir/state" "$dir/run"
  "$ctl" "$@" --simulate="$dir/run" --trace "$dir/trace" >/dev/null 2>&1 || { echo "failed: $*" >&2; echo -1; return; }
  [ -f "$dir/trace" ] || { echo 0; return; }
  grep -c '^W ' "$dir/trace" || true
}

# expected count | subcommand (FILE a new file, SAVED the one saved above) | what it needs (matrix = 7 pieces of the default
# matrix, page = 7 pieces of a key map, info = the device information)
while IFS='|' read -r expected args why; do
  [ -z "$expected" ] && continue
  args=${args//SAVED/$dir/saved.fwc}
  args=${args//FILE/$dir/out.fwc}
  # shellcheck disable=SC2086
  got=$(exchanges $args)
  if [ "$got" -ne "$expected" ]; then
    echo "FAIL: $args: $got exchanges, expected $expected ($why)"
    failed=1
  else
    echo "ok: $args: $got ($why)"
  fi
done <<'TABLE'
1|info|info
1|profile|info
2|profile 3|info, then the info written back with profile 3
16|keymap|matrix, info (the active profile), its page, the macro area (one read: 36 bytes) for the macro it plays
14|keymap --profile 1|matrix, page 1; no key plays a macro, so no macro area
1|macros|the macro area, header and steps in one read
30|backup FILE|matrix, info, three pages, the macro area in one read
54|restore SAVED|matrix, info (macro capacity); BeginTransfer, the macro area, three pages, EndTransfer; the read-back check: three pages, the macro area
0|show SAVED|a file only
6|lighting --profile 2|info (the modes offered); BeginTransfer, the three lighting records, EndTransfer
9|lighting --profile 2 brightness 3|as above; BeginTransfer, the one byte written, EndTransfer
11|keycolors|info (the active profile); BeginTransfer, eight pieces of per-key colours, EndTransfer
10|keycolors --profile 1|BeginTransfer, eight pieces of per-key colours, EndTransfer
TABLE

# watch, until the connection is printed: the probe's info, then the
# connection's reads (matrix, info).
rm -f "$dir/trace"
cp "$dir/state" "$dir/run"
"$ctl" watch --simulate="$dir/run" --trace "$dir/trace" >"$dir/out" 2>/dev/null &
pid=$!
for ((i = 0; i < 600; i++)); do grep -q connected "$dir/out" && break; sleep 0.1; done
kill -INT "$pid"
wait "$pid" || true
got=$(grep -c '^W ' "$dir/trace" || true)
if [ "$got" -ne 9 ]; then
  echo "FAIL: watch: $got exchanges, expected 9 (probe info; matrix, info)"
  failed=1
else
  echo "ok: watch: 9 (probe info; matrix, info)"
fi

exit $failed
