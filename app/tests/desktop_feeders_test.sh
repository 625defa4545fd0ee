#!/bin/bash
# The desktops' feeders as far as this machine allows without a GNOME or
# Plasma session. The GNOME Shell extension: both forms' metadata is valid
# JSON naming the folder's uuid and their shell versions; each form runs
# under gjs with stand-ins for the shell's display and window tracker, and on
# a session bus of its own dbus-monitor sees exactly the
# SetForegroundApplication calls its focus changes should make, in order.
# The KWin script: its metadata is valid JSON naming its main script, which
# gjs compiles (KWin's own script engine is not here).
#
#   desktop_feeders_test.sh FEEDERS_FOLDER
#
# Exit status 77 (skipped) only when a tool it needs is not installed.
set -u
feeders=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in gjs dbus-run-session dbus-monitor /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

for form in legacy:gnome-shell-43:43,44 module:gnome-shell-45:45; do
  IFS=: read -r kind dir versions <<<"$form"
  folder=$feeders/$dir/follow@tolvaren.org
  /usr/bin/python3 - "$folder/metadata.json" "$versions" <<'PY' && pass "$dir metadata" || fail "$dir metadata"
import json, sys
meta = json.load(open(sys.argv[1]))
assert meta["uuid"] == "follow@tolvaren.org", meta["uuid"]
for version in sys.argv[2].split(","):
    assert version in meta["shell-version"], meta["shell-version"]
assert meta["name"] and meta["description"]
PY
  # The bus's traffic to the program's interface while the harness runs.
  dbus-run-session -- bash -c '
    dbus-monitor --session "type=method_call,interface=org.tolvaren.Tolvaren" >"$1/monitor.txt" 2>&1 &
    monitor=$!
    sleep 0.5
    gjs -m "$2" "$3" "$4" >"$1/harness.txt" 2>&1; echo $? >"$1/harness.rc"
    sleep 0.3
    kill $monitor' _ "$work" "$here/gnome_extension_harness.js" "$kind" "$folder"
  [ "$(cat "$work/harness.rc")" = 0 ] && grep -q "harness done" "$work/harness.txt" &&
    pass "$dir runs under gjs" || { fail "$dir under gjs:"; cat "$work/harness.txt"; }
  calls=$(grep -c "member=SetForegroundApplication" "$work/monitor.txt")
  targets=$(grep "member=SetForegroundApplication" "$work/monitor.txt" |
            grep -cE "destination=org.tolvaren.Tolvaren serial=[0-9]+ path=/org/tolvaren/Tolvaren; interface=org.tolvaren.Tolvaren;")
  ids=$(grep -A1 "member=SetForegroundApplication" "$work/monitor.txt" | sed -n 's/^ *string "\(.*\)"$/\1/p' | tr '\n' ' ')
  [ "$calls" = 3 ] && [ "$targets" = 3 ] && [ "$ids" = "steam Navigator org.gnome.Terminal " ] &&
    pass "$dir calls SetForegroundApplication with steam, Navigator, org.gnome.Terminal" ||
    { fail "$dir made $calls calls ($targets to the program) with: $ids"; cat "$work/monitor.txt"; }
done
kwin=$feeders/kwin/tolvaren-follow
/usr/bin/python3 - "$kwin" <<'PY' && pass "KWin script metadata" || fail "KWin script metadata"
import json, os, sys
meta = json.load(open(os.path.join(sys.argv[1], "metadata.json")))
assert meta["KPlugin"]["Id"] == os.path.basename(sys.argv[1])
assert meta["KPackageStructure"] == "KWin/Script"
assert os.path.isfile(os.path.join(sys.argv[1], "contents", meta["X-Plasma-MainScript"]))
PY
gjs -c "new Function(new TextDecoder().decode(imports.gi.GLib.file_get_contents(ARGV[0])[1]))" \
  "$kwin/contents/code/main.js" 2>"$work/kwin.txt" && pass "KWin script compiles" ||
  { fail "KWin script does not compile:"; cat "$work/kwin.txt"; }
[ "$failures" -eq 0 ] && echo "desktop feeders: all checks passed"
[ "$failures" -eq 0 ]
