#!/usr/bin/env bash
# Every printing command of tolvarenctl with --json gives JSON that parses
# (python3 -m json.tool), one document a line, with the schema's names and
# what the simulated keyboard holds.
set -euo pipefail
ctl=$1
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data"
failed=0
sim="--simulate=$dir/state"

# A keyboard with something to print: profile 2 active, a macro played by a
# key, a few assignments on profile 2, and a profile file taken from it.
"$ctl" profile 2 $sim >/dev/null
"$ctl" macro add $sim --name Hi --cycles 2 -- '+H 50 -H 0' >/dev/null
"$ctl" assign $sim Q=W CapsLock=disabled G1=macro:1 F1=media:mute F2=fn:3 >/dev/null
"$ctl" backup $sim "$dir/saved.fwc" >/dev/null

# json NAME CHECK COMMAND...: each line the command prints is parsed by
# json.tool; CHECK is a Python expression over `d` (the first document).
json() {
  local name=$1 check=$2
  shift 2
  local rc=0
  "$@" >"$dir/out" 2>"$dir/err" || rc=$?
  # doctor fails its checks on a machine without a tray program; it still prints.
  if [ $rc -ne 0 ] && [ "$name" != doctor ]; then
    echo "FAIL: $name: exit status $rc: $(cat "$dir/err")"; failed=1; return
  fi
  local lines
  lines=$(wc -l <"$dir/out")
  [ "$lines" -ge 1 ] || { echo "FAIL: $name: no output"; failed=1; return; }
  while IFS= read -r line; do
    if ! python3 -m json.tool <<<"$line" >/dev/null; then echo "FAIL: $name: not JSON: $line"; failed=1; return; fi
  done <"$dir/out"
  if python3 -c "import json, sys; d = json.loads(open(sys.argv[1]).readline()); sys.exit(0 if ($check) else 1)" \
      "$dir/out"; then
    echo "ok: $name"
  else
    echo "FAIL: $name: $check"; head -c 600 "$dir/out"; failed=1
  fi
}

json info 'd["active_profile"] == 2 and d["simulated"] is True and d["macro_capacity"] > 0 and d["lighting_modes"] and
  d["unfinished_send"] is None' \
  "$ctl" info --json $sim
json profile 'd == {"active_profile": 2}' "$ctl" profile --json $sim
json "profile N" 'd == {"active_profile": 3}' "$ctl" profile 3 --json --simulate
json keymap 'd["profile"] == 2 and {"key": "Q", "action": "W", "kind": "key", "sends": "W"} in d["keys"] and
  {"key": "G1", "action": "macro:1", "kind": "macro", "macro": 1} in d["keys"] and
  {"key": "F2", "action": "fn:3", "kind": "function", "function": 3} in d["keys"]' "$ctl" keymap --json $sim
json macros 'd["macros"] == [{"id": 1, "name": "Hi", "cycles": 2, "steps": [
  {"key": "H", "press": True, "pause_ms": 50}, {"key": "H", "press": False, "pause_ms": 0}]}]' \
  "$ctl" macros --json $sim
json lighting 'd["profile"] == 1 and set(d) == {"profile", "mode", "mode_name", "brightness", "speed", "direction",
  "multicolor", "color", "four_color", "report_rate"}' "$ctl" lighting --json --profile 1 $sim
json show 'd["file"].endswith("saved.fwc") and [p["profile"] for p in d["profiles"]] == [1, 2, 3] and
  {"key": "CapsLock", "action": "disabled", "kind": "disabled"} in d["profiles"][1]["keys"] and
  d["profiles"][0]["keys"] == [] and d["macros"][0]["name"] == "Hi"' "$ctl" show --json "$dir/saved.fwc"
json keys '{"name": "CapsLock", "code": 58} in d["keys"] and {"name": "B:G9", "code": 529} in d["keys"]' \
  "$ctl" keys --json
json doctor 'isinstance(d["ok"], bool) and [c["check"] for c in d["checks"]] == ["keyboard nodes",
  "keyboard access", "udev rule", "tray program", "session bus", "tray host"] and
  all(c["ok"] or c["advice"] for c in d["checks"])' "$ctl" doctor --json --simulate

# watch: one JSON object a line, for the connection and for an event.
"$ctl" watch --json --simulate --sim-script 'wait 300; event 0x0401; wait 300; unplug; wait 5000' \
  >"$dir/watch" 2>/dev/null &
pid=$!
for ((i = 0; i < 600; i++)); do
  [ "$(wc -l <"$dir/watch")" -ge 3 ] && break
  sleep 0.1
done
kill -INT "$pid"
wait "$pid" || true
pid=
json watch 'd == {"event": "connected", "macro_capacity": 8192}' cat "$dir/watch"
json "watch lines" 'True' sed -n 2,3p "$dir/watch"
if ! sed -n 2,3p "$dir/watch" | python3 -c '
import json, sys
events = [json.loads(l)["event"] for l in sys.stdin]
sys.exit(0 if events == ["profile-changed", "disconnected"] else 1)'; then
  echo "FAIL: watch events: $(cat "$dir/watch")"; failed=1
fi
exit $failed
