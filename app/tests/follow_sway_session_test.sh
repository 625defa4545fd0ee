#!/bin/bash
# The keyboard's profile following the application in front in a headless
# sway: two foot windows of different app_id, focus moved with swaymsg, and
# the simulated keyboard's active profile, read with tolvarenctl, follows
# within two seconds through the program's sway IPC watcher; a window with no
# rule leaves it alone. sway refuses to run as root: as root (CI), everything
# here runs as nobody, in a folder and runtime folder of its own.
#
#   follow_sway_session_test.sh TOLVAREN_BINARY TOLVARENCTL_BINARY
#
# Exit status 77 (skipped) only when a tool it needs is not installed.
set -u
program=$1 ctl=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in sway swaymsg foot setpriv; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  # A client still leaving may write a last file into its folder.
  rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work"; }
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
verdict() {
  if [ "$failures" -ne 0 ]; then
    local log
    for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- ${log##*/}"; tail -n 40 "$log"; }; done
    exit 1
  fi
  echo "follow the application in front (sway): all checks passed"
  exit 0
}

# The unprivileged user's world.
home=$work/home
mkdir -p "$home/run" "$home/config" "$home/data"
chmod 700 "$home/run"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody:nogroup "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
export HOME=$home XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
export XDG_CACHE_HOME=$home/cache
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK I3SOCK XDG_SESSION_TYPE
run() { "${as_user[@]}" "$@"; }
state=$home/keyboard.state
# A build folder the unprivileged user may not enter: the programs and their
# data files are copied where it may.
if ! run test -x "$program" -a -x "$ctl" -a -r "${TOLVAREN_PROGRAM_DIR:-$(dirname "$program")}/Lang0409.ini"; then
  data=${TOLVAREN_PROGRAM_DIR:-$(dirname "$program")}
  mkdir "$home/bin"
  for entry in "$data"/*; do
    { [ -d "$entry" ] || [ ! -x "$entry" ]; } && cp -r "$entry" "$home/bin/"
  done
  cp "$program" "$ctl" "$home/bin/"
  chown -R nobody:nogroup "$home/bin"
  program=$home/bin/$(basename "$program") ctl=$home/bin/$(basename "$ctl")
  export TOLVAREN_PROGRAM_DIR=$home/bin
fi

cat >"$home/sway.config" <<'CONFIG'
xwayland disable
output HEADLESS-1 resolution 1280x800
CONFIG
# Started without a shell function between, so that $! is the process itself.
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  "${as_user[@]}" sway --config "$home/sway.config" >"$work/sway.log" 2>&1 &
pids+=($!)
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}
sway_up() { compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" >/dev/null && compgen -G "$XDG_RUNTIME_DIR/wayland-*.lock" >/dev/null; }
wait_for 20 sway_up || { fail "sway did not start"; verdict; }
SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n1)
WAYLAND_DISPLAY=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-*.lock" | head -n1)" .lock)
export SWAYSOCK WAYLAND_DISPLAY
pass "sway runs ($WAYLAND_DISPLAY)"

run "$ctl" rules add steam 2 && run "$ctl" rules add 'game-*' 3 || fail "tolvarenctl rules add"

# window_with APP_ID: a foot window of that app_id is on sway's tree.
window_with() { run swaymsg -t get_tree 2>/dev/null | grep -q "\"app_id\": \"$1\""; }
for app in steam game-launcher notes; do
  "${as_user[@]}" foot --app-id="$app" sleep 600 >"$work/foot-$app.log" 2>&1 &
  pids+=($!)
  wait_for 20 window_with "$app" || { fail "no foot window $app"; verdict; }
done
pass "three foot windows; notes is focused, the last one opened"

# The program draws on no screen here: only its watcher of sway matters.
QT_QPA_PLATFORM=offscreen "${as_user[@]}" "$program" --simulate="$state" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
active() { run "$ctl" profile --simulate="$state" 2>/dev/null | sed -n 's/^Active profile: //p'; }
wait_for 30 test -s "$state" || { fail "the program did not start its simulated keyboard"; verdict; }
sleep 2  # the program reads the keyboard and is told what sway has in front
[ "$(active)" = 1 ] && pass "notes in front leaves profile 1" || fail "notes in front: profile $(active)"

. "$here/follow_checks.sh"
focus() { run swaymsg "[app_id=\"$1\"] focus" >/dev/null; }
focus steam && follows 2 "steam focused"
focus game-launcher && follows 3 "game-launcher focused"
focus notes
sleep 2.5
[ "$(active)" = 3 ] && pass "notes focused leaves profile 3" || fail "notes focused: profile $(active)"
focus steam && follows 2 "steam focused again"

kill "$program_pid" 2>/dev/null
verdict
