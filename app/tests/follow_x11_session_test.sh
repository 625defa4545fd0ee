#!/bin/bash
# The keyboard's profile following the application in front on an X display:
# test windows with their WM_CLASS become active through the root window's
# _NET_ACTIVE_WINDOW, as a window manager sets it, and the simulated
# keyboard's active profile, read with tolvarenctl, follows within two
# seconds; a window with no rule leaves it alone; a rule added by tolvarenctl
# while its application is in front is taken up by the running program.
#
#   follow_x11_session_test.sh TOLVAREN_BINARY TOLVARENCTL_BINARY
#
# Exit status 77 (skipped) only when a tool it needs is not installed.
set -u
program=$1 ctl=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/testing/x_session.sh"

missing=$(x_session_missing Xvfb xwininfo /usr/bin/python3) && { echo "skipped: $missing is not installed"; exit 77; }
# The Debian package's module, whatever python3 comes first on the PATH.
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }
x_session_start 1280x800 || { echo "skipped: Xvfb did not start"; exit 77; }
# An X11 desktop: nothing says Wayland or sway.
unset WAYLAND_DISPLAY SWAYSOCK I3SOCK XDG_SESSION_TYPE
x_session_user "$work/user"
state=$work/keyboard.state

"$ctl" rules add steam 2 && "$ctl" rules add 'fire*' 3 || fail "tolvarenctl rules add"

# The windows' control: a coprocess answering "ok" to each command.
coproc WINDOWS { exec /usr/bin/python3 "$here/test_windows.py" steam:Steam Navigator:firefox xterm:XTerm; }
pids+=($WINDOWS_PID)
read -r -t 10 answer <&"${WINDOWS[0]}" && [ "$answer" = ready ] || { fail "no test windows"; x_session_verdict ""; }
windows() { echo "$*" >&"${WINDOWS[1]}" && read -r -t 10 answer <&"${WINDOWS[0]}" && [ "$answer" = ok ]; }

open_program "$program" "$state" || { fail "the program did not start"; x_session_verdict "" "$work/program.log"; }
active() { "$ctl" profile --simulate="$state" 2>/dev/null | sed -n 's/^Active profile: //p'; }
. "$here/follow_checks.sh"

[ "$(active)" = 1 ] && pass "profile 1 at the start" || fail "profile $(active) at the start"
windows activate 0 && follows 2 "steam in front"
windows activate 1 && follows 3 "firefox (WM_CLASS class) in front"
# No rule for xterm, other applications left alone: nothing changes.
windows activate 2
sleep 2.5
[ "$(active)" = 3 ] && pass "xterm in front leaves profile 3" || fail "xterm in front: profile $(active)"
# A rule for the application in front, added while the program runs.
"$ctl" rules add xterm 1
follows 1 "a rule for xterm added by tolvarenctl"
windows activate 0 && follows 2 "steam in front again"

close_program "$program" || fail "the program did not end on /Kill"
x_session_verdict "follow the application in front (X11)" "$work/program.log"
