# For a session test that needs a session bus of its own. Sourced from bash
# first, before x_session.sh:
#
#   . "$(dirname "$0")/../../tools/testing/own_session_bus.sh"
#
# It runs the script again inside dbus-run-session (once), so that the bus
# and what the test started on it end with the script, and keeps that bus's
# address: x_session_start points the session bus nowhere, and
# use_own_session_bus points it back (false when there is no bus).
if [ -z "${TOLVAREN_IN_SESSION_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
  TOLVAREN_IN_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi
own_session_bus=${DBUS_SESSION_BUS_ADDRESS:-}

use_own_session_bus() {
  [ -n "$own_session_bus" ] || return 1
  export DBUS_SESSION_BUS_ADDRESS=$own_session_bus
}
