#!/usr/bin/env bash
# tolvarenctl assign and macro against a simulated keyboard with a state file:
# each row changes a fresh copy of the keyboard and is checked in what the
# keyboard then holds (read back with keymap/macros --json, and the key-map
# pages its trace wrote). The keyboard's active profile is 2; macro 1 "Hi"
# is played by Esc on page 2.
set -euo pipefail
ctl=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data"
failed=0
zeros() { head -c "$1" /dev/zero; }

# The simulated keyboard's own memory (its default matrix, every key doing
# its own function) with profile 2 active, then Esc of page 2 set to play the
# first macro of a macro area that holds "Hi" (2 cycles: press left Shift,
# 120 ms).
"$ctl" profile 2 --simulate="$dir/fresh" >/dev/null
python3 - "$dir/fresh" "$dir/state" <<'PY'
import sys
state = bytearray(open(sys.argv[1], 'rb').read())
page2 = 44 + 126 + 378
matrix = 44 + 126 + 3 * 378
macro_area = matrix + 378 + 1536
esc = [state[matrix + 3 * p: matrix + 3 * p + 3] for p in range(126)].index(b'\x02\x02\x29')
state[page2 + 3 * esc: page2 + 3 * esc + 3] = b'\x05\x01\x00'
# Header (size 30, one macro), its offset, then the macro: one step, 2
# cycles, a name of 2 characters, the step, the name.
area = (b'\xaa\x55\x1e\x00\x01\x00\x01\x00' + bytes(8) + b'\x12\x00' +
        b'\x01\x00\x02\x02\x0c\xa0\x01\x02\x48\x00\x69\x00')
open(sys.argv[2], 'wb').write(bytes(state[:macro_area]) + area)
PY

# run ARGS...: the command against a fresh copy, with its trace; rc in $rc.
run() {
  cp "$dir/state" "$dir/run"
  rm -f "$dir/trace"
  set +e
  out=$("$ctl" "$@" --simulate="$dir/run" --trace "$dir/trace" 2>"$dir/err")
  rc=$?
  set -e
}
# The pages (1..3) the trace wrote key-map reports to.
pages_written() {
  [ -f "$dir/trace" ] || { echo ""; return; }
  python3 - "$dir/trace" <<'PY'
import sys
pages = set()
for line in open(sys.argv[1]):
    f = line.split()
    if f[0] == 'W' and int(f[5], 16) == 8:  # WriteKeyMap
        offset = int(f[7], 16) | int(f[8], 16) << 8
        pages.add(offset // 378 + 1)
print(' '.join(str(p) for p in sorted(pages)))
PY
}
# query PY: a Python expression over km(profile) (keymap --json as key ->
# entry) and macros (macros --json) of the changed keyboard.
query() {
  local p1 p2 p3 m
  p1=$("$ctl" keymap --json --profile 1 --simulate="$dir/run")
  p2=$("$ctl" keymap --json --profile 2 --simulate="$dir/run")
  p3=$("$ctl" keymap --json --profile 3 --simulate="$dir/run")
  m=$("$ctl" macros --json --simulate="$dir/run")
  python3 -c "
import json, sys
pages = [json.loads(a) for a in sys.argv[1:4]]
macros = json.loads(sys.argv[4])['macros']
def km(p): return {k['key']: k for k in pages[p - 1]['keys']}
def act(p, key): return km(p)[key]['action']
def macro(i): return next(m for m in macros if m['id'] == i)
sys.exit(0 if ($1) else 1)" "$p1" "$p2" "$p3" "$m"
}

# rc | pages written | arguments | what the keyboard holds afterwards
while IFS='|' read -r want_rc want_pages args check; do
  [ -z "$want_rc" ] && continue
  # shellcheck disable=SC2086
  eval "run $args"
  why=""
  [ "$rc" -eq "$want_rc" ] || why="exit $rc, expected $want_rc: $(cat "$dir/err")"
  got_pages=$(pages_written)
  [ -n "$why" ] || [ "$got_pages" = "$want_pages" ] || why="pages written '$got_pages', expected '$want_pages'"
  [ -n "$why" ] || query "$check" || why="the keyboard does not hold: $check"
  if [ -n "$why" ]; then echo "FAIL: $args: $why"; echo "$out"; failed=1; else echo "ok: $args"; fi
done <<'TABLE'
0|2|assign Q=W|act(2,'Q') == 'W' and km(2)['Q']['sends'] == 'W' and act(1,'Q') == 'default'
0|2|assign CapsLock=disabled|act(2,'CapsLock') == 'disabled'
0|2|assign capslock=LCtrl A=mod:rshift|act(2,'CapsLock') == 'mod:lctrl' and act(2,'A') == 'mod:rshift'
0|2|assign B=mouse:left C=mouse:middle|act(2,'B') == 'mouse:left' and act(2,'C') == 'mouse:middle'
0|2|assign D=wheel:up E=wheel:down|act(2,'D') == 'wheel:up' and act(2,'E') == 'wheel:down'
0|2|assign F=media:play G=media:volume-up|act(2,'F') == 'media:play' and act(2,'G') == 'media:volume-up'
0|2|assign H=fn:1 I=fn:11|km(2)['H']['function'] == 1 and km(2)['I']['function'] == 11
0|2|assign G1=macro:1|act(2,'G1') == 'macro:1' and macro(1)['cycles'] == 2
0|2|assign G9=macro:1*5|act(2,'G9') == 'macro:1' and macro(1)['cycles'] == 5
2||assign B:G9=W|act(2,'G9') == 'default'
0|2|assign Esc=default|act(2,'Esc') == 'default' and len(macros) == 1
0|1 2 3|assign --profile 1 Q=W A:G1=fn:2|act(1,'Q') == 'W' and act(1,'G1') == 'fn:2' and act(2,'Q') == 'default' and act(2,'Esc') == 'macro:1'
0|1 2 3|assign --profile 3 NumEnter=Equal|act(3,'NumEnter') == 'Equal' and act(2,'NumEnter') == 'default'
2||assign Q|act(2,'Q') == 'default'
2||assign Nokey=W|act(2,'Esc') == 'macro:1'
2||assign Q=Nokey|act(2,'Q') == 'default'
2||assign Q=W A=macro:7|act(2,'Q') == 'default'
2||assign Q=macro:1*0|act(2,'Q') == 'default' and macro(1)['cycles'] == 2
2||assign Q=fn:12|act(2,'Q') == 'default'
2||assign Q=G1|act(2,'Q') == 'default'
2||assign Q=media:loud|act(2,'Q') == 'default'
2||assign F13=W|act(2,'Esc') == 'macro:1'
2||assign --profile 4 Q=W|act(2,'Q') == 'default'
0|2|macro add --name Hello '+H 50 -H 30 +I 55 -I 0'|[(s['key'], s['press'], s['pause_ms']) for s in macro(2)['steps']] == [('H', True, 50), ('H', False, 30), ('I', True, 50), ('I', False, 0)] and macro(2)['name'] == 'Hello'
0|2|macro add --cycles 3 --type 'Hi!'|macro(2)['cycles'] == 3 and [s['key'] for s in macro(2)['steps']] == ['LShift', 'H', 'H', 'LShift', 'I', 'I', 'LShift', '1', '1', 'LShift'] and macro(2)['name'] != ''
0|2|macro rename 1 Greeting|macro(1)['name'] == 'Greeting' and act(2,'Esc') == 'macro:1'
0|1 2 3|macro delete 1|macros == [] and act(2,'Esc') == 'default'
2||macro add|len(macros) == 1
2||macro add -- '50 +H'|len(macros) == 1
2||macro add -- '+Nokey 10'|len(macros) == 1
2||macro add --type 'é'|len(macros) == 1
2||macro rename 9 Name|macro(1)['name'] == 'Hi'
2||macro delete 9|len(macros) == 1
2||macro frobnicate|len(macros) == 1
TABLE

# macro delete says which keys got their own function back.
cp "$dir/state" "$dir/run"
"$ctl" assign --simulate="$dir/run" --profile 1 G3=macro:1 >/dev/null
out=$("$ctl" macro delete 1 --simulate="$dir/run")
for line in "Deleted macro 1" "Profile 1: G3 does its own function again" "Profile 2: Esc does its own function again"; do
  grep -qxF "$line" <<<"$out" || { echo "FAIL: macro delete does not say '$line'"; echo "$out"; failed=1; }
done

# A macro that does not fit: 64 units of memory are 8192 bytes; 2000 steps
# take 8000 bytes, the second such macro does not fit.
steps=$(python3 -c "print(' '.join('+A 10 -A 10' for _ in range(1000)))")
cp "$dir/state" "$dir/full"
"$ctl" macro add --simulate="$dir/full" -- "$steps" >/dev/null
set +e
err=$("$ctl" macro add --simulate="$dir/full" -- "$steps" 2>&1 >/dev/null); rc=$?
set -e
if [ $rc -ne 2 ] || ! grep -q "it needs 8[0-9]* bytes, [0-9]* are free" <<<"$err"; then
  echo "FAIL: a macro that does not fit: exit $rc: $err"; failed=1
fi
count=$("$ctl" macros --json --simulate="$dir/full" | python3 -c "import json,sys; print(len(json.load(sys.stdin)['macros']))")
[ "$count" -eq 2 ] || { echo "FAIL: the refused macro reached the keyboard ($count macros)"; failed=1; }

# A macro added by macro add plays from a key set by assign: the key's entry
# on the keyboard's page names the macro's place in the macro area, and the
# macro there has the steps added.
cp "$dir/state" "$dir/run"
out=$("$ctl" macro add --simulate="$dir/run" --name Play -- '+P 20 -P 0')
id=$(sed -n 's/^Added macro \([0-9]*\): Play$/\1/p' <<<"$out")
"$ctl" assign --simulate="$dir/run" "F5=macro:$id" >/dev/null
macros=$("$ctl" macros --json --simulate="$dir/run")
python3 - "$dir/run" "$macros" <<'PY' || { echo "FAIL: F5 does not play the added macro"; failed=1; }
import json, sys
state = open(sys.argv[1], 'rb').read()
macros = json.loads(sys.argv[2])['macros']
page2 = 44 + 126 + 378
matrix = 44 + 126 + 3 * 378
# F5's position: where the default matrix holds its usage (02 02 3e).
entries = [state[matrix + 3 * p: matrix + 3 * p + 3] for p in range(126)]
position = entries.index(b'\x02\x02\x3e')
entry = state[page2 + 3 * position: page2 + 3 * position + 3]
assert entry[:2] == b'\x05\x01', entry.hex()
played = macros[entry[2]]
assert played['name'] == 'Play', played
assert [(s['key'], s['press']) for s in played['steps']] == [('P', True), ('P', False)], played
PY

exit $failed
