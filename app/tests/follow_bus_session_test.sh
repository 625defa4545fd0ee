#!/bin/bash
# The keyboard's profile following the application that a Wayland desktop
# reports over the session bus: on a bus of the script's own, gdbus calls
# SetForegroundApplication as the GNOME Shell extension and the KWin script
# do, and the simulated keyboard's active profile, read with tolvarenctl,
# follows within two seconds; an application with no rule leaves it alone.
# WAYLAND_DISPLAY names a Wayland session, so the bus is the program's only
# watcher (the program itself draws on an X display).
#
#   follow_bus_session_test.sh TOLVAREN_BINARY TOLVARENCTL_BINARY
#
# Exit status 77 (skipped) only when no X display or no session bus can be made here.
set -u
program=$1 ctl=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/testing/own_session_bus.sh"
. "$here/../../tools/testing/x_session.sh"

missing=$(x_session_missing Xvfb xwininfo xdotool dbus-run-session gdbus) && { echo "skipped: $missing is not installed"; exit 77; }
x_session_start 1280x800 || { echo "skipped: Xvfb did not start"; exit 77; }
use_own_session_bus || { echo "skipped: no session bus"; exit 77; }
unset SWAYSOCK I3SOCK
export WAYLAND_DISPLAY=wayland-elsewhere
x_session_user "$work/user"
state=$work/keyboard.state
name=org.tolvaren.Tolvaren
report() {
  gdbus call --session --dest $name --object-path /org/tolvaren/Tolvaren --timeout 10 \
    --method $name.SetForegroundApplication "$1" 2>&1
}

"$ctl" rules add steam 2 && "$ctl" rules add 'game-*' 3 || fail "tolvarenctl rules add"
open_program "$program" "$state" || { fail "the program did not start"; x_session_verdict "" "$work/program.log"; }
wait_for 20 bash -c "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetNameOwner $name >/dev/null 2>&1" || { fail "the program is not on the bus"; x_session_verdict "" "$work/program.log"; }
active() { "$ctl" profile --simulate="$state" 2>/dev/null | sed -n 's/^Active profile: //p'; }
. "$here/follow_checks.sh"

[ "$(active)" = 1 ] && pass "profile 1 at the start" || fail "profile $(active) at the start"
[ "$(report steam)" = "()" ] && follows 2 "steam reported" || fail "SetForegroundApplication steam: $(report steam)"
[ "$(report game-launcher)" = "()" ] && follows 3 "game-launcher reported" || fail "SetForegroundApplication game-launcher"
[ "$(report org.gnome.Terminal)" = "()" ] || fail "SetForegroundApplication org.gnome.Terminal"
sleep 2.5
[ "$(active)" = 3 ] && pass "org.gnome.Terminal leaves profile 3" || fail "org.gnome.Terminal: profile $(active)"

close_program "$program" || fail "the program did not end on /Kill"
x_session_verdict "follow the application the bus reports" "$work/program.log"
