#!/bin/bash
# The program's start with something hostile where it reads a file: a FIFO,
# a folder, a loop of symbolic links, a file over the size limit, a file
# the user may not read (run as user nobody when this runs as root), in the
# place of the settings files, a user lighting file, the language file, the
# stage file and the factory copy.
# Each time the window must come within 30 s, /Kill must end the program
# within 20 s, the hostile thing must still be there as it was, and the
# simulated keyboard's memory (its state file) must be what a start with
# nothing hostile leaves (a start sends the lighting it finds to the
# keyboard): a refused file changes nothing on the keyboard.
#
#   hostile_files_session_test.sh TOLVAREN_BINARY TOLVARENCTL_BINARY DATA_FOLDER
#
# Exit status 77 (skipped) only when no X display can be made here.
set -u
program=$1 ctl=$2 data=$3
. "$(dirname "$0")/../../tools/testing/x_session.sh"

missing=$(x_session_missing Xvfb xdotool xwininfo) && { echo "skipped: $missing is not installed"; exit 77; }
x_session_start 1280x800 || { echo "skipped: Xvfb did not start"; exit 77; }
chmod 755 "$work"

# The program's own folder, copied so that its language file can be replaced.
mkdir "$work/program"
cp -r "$data/Lang0409.ini" "$data/Skins" "$data/Help" "$data/Icons" "$work/program/"
export TOLVAREN_PROGRAM_DIR=$work/program
as_nobody=
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  as_nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi

# Any visible window of the program: with no language file its title is not the usual one.
program_window() { search_windows --onlyvisible --class tolvaren | head -n1 | grep -q .; }

# describe PATH: what is at PATH, without following it.
describe() { stat -c '%F %s %a' "$1" 2>/dev/null || echo "nothing"; }

# make_hostile KIND PATH SIZE_LIMIT
make_hostile() {
  local kind=$1 path=$2 limit=$3
  mkdir -p "$(dirname "$path")"
  rm -rf "$path" "$path.loop"
  case $kind in
    fifo) mkfifo "$path" ;;
    folder) mkdir "$path" ;;
    loop) ln -s "$(basename "$path").loop" "$path"; ln -s "$(basename "$path")" "$path.loop" ;;
    oversized) printf '[TEXT]\n' >"$path"; truncate -s $((limit + 1)) "$path" ;;
    unreadable) printf '[TEXT]\n' >"$path"; chmod 000 "$path" ;;
  esac
}

# start_row NAME RUNNER: a fresh user world with a keyboard whose memory is
# not the factory's; the hostile file is put in place after this.
row=0
start_row() {
  row=$((row + 1))
  user=$work/user$row
  x_session_user "$user"
  state=$user/keyboard.state
  "$ctl" --simulate="$state" profile 2 >"$user/ctl.log" 2>&1 || fail "$1: the keyboard could not be prepared"
  # The user data folder already there, so that the start does not seed it over the hostile file.
  mkdir -p "$XDG_DATA_HOME/Q318-RGB_ZM-2675-C" "$XDG_CONFIG_HOME"
  [ -n "$2" ] && chown -R nobody:nogroup "$user"
}

# run_row NAME RUNNER PATH [REWRITTEN]: starts the program, checks it as
# described above; with REWRITTEN the file is the program's own and is
# rewritten at every start, so it must then be a regular file of a usable size.
run_row() {
  local name=$1 runner=$2 path=$3 rewritten=${4:-} seen
  seen=$(describe "$path")
  # shellcheck disable=SC2086  # the runner is a command and its arguments
  $runner "$program" --simulate="$state" >"$user/program.log" 2>&1 &
  program_pid=$!
  pids+=($program_pid)
  if wait_for 30 program_window; then pass "$name: the window came"; else fail "$name: no window within 30 s"; fi
  sleep 1
  # shellcheck disable=SC2086
  timeout 20 $runner "$program" /Kill >/dev/null 2>&1
  if wait_for 20 program_gone; then pass "$name: /Kill ended the program"; else
    fail "$name: the program did not end on /Kill"; kill -9 "$program_pid" 2>/dev/null
  fi
  if [ -n "$rewritten" ]; then
    [ -f "$path" ] && [ "$(stat -c %s "$path")" -lt $((16 * 1024 * 1024)) ] && pass "$name: rewritten whole" ||
      fail "$name: not rewritten ($(describe "$path"))"
  else
    [ "$(describe "$path")" = "$seen" ] && pass "$name: left as it was" ||
      fail "$name: it was changed ($seen, now $(describe "$path"))"
  fi
  if [ -z "${expected:-}" ]; then
    expected=$(sha256sum <"$state")
  else
    [ "$(sha256sum <"$state")" = "$expected" ] && pass "$name: the keyboard's memory is as after a plain start" ||
      fail "$name: the keyboard's memory differs from a plain start's"
  fi
}

# The files by where they lie once a row's world is made.
target_path() {
  case $1 in
    product-settings) echo "$XDG_CONFIG_HOME/Q318-RGB_ZM-2675-C.ini" ;;
    user-settings) echo "$XDG_DATA_HOME/Q318-RGB_ZM-2675-C/wskb.ini" ;;
    lighting-file) echo "$XDG_DATA_HOME/Q318-RGB_ZM-2675-C/UserDengColor_0.userd" ;;
    language-file) echo "$TOLVAREN_PROGRAM_DIR/Lang0409.ini" ;;
    stage-file) echo "$XDG_DATA_HOME/Q318-RGB_ZM-2675-C/\$Profile0" ;;
    factory-copy) echo "$XDG_DATA_HOME/Q318-RGB_ZM-2675-C/Factory copy.fwc" ;;
  esac
}

# A start with nothing hostile: the window, the end and the memory every other start must match.
start_row "plain start" ""
run_row "plain start" "" "$state"

for kind in fifo folder loop oversized unreadable; do
  runner=
  if [ $kind = unreadable ] && [ "$(id -u)" -eq 0 ]; then
    [ -z "$as_nobody" ] && { echo "skipped: the unreadable rows need setpriv to run as a user that is not root"; continue; }
    runner=$as_nobody
  fi
  for file in product-settings user-settings lighting-file language-file stage-file factory-copy; do
    start_row "$file as $kind" "$runner"
    path=$(target_path $file)
    limit=$((4 * 1024 * 1024)) rewritten=
    case $file in stage-file | factory-copy) limit=$((16 * 1024 * 1024)) ;; esac
    # The stage file is the program's: a regular file it may write is written over.
    [ $file = stage-file ] && [ $kind = oversized ] && rewritten=yes
    saved_language=
    [ $file = language-file ] && { saved_language=$work/Lang0409.ini.saved; cp "$path" "$saved_language"; }
    make_hostile $kind "$path" $limit
    run_row "$file as $kind" "$runner" "$path" $rewritten
    rm -rf "$path" "$path.loop"
    [ -n "$saved_language" ] && cp "$saved_language" "$path"
  done
done

x_session_verdict "hostile files at start" "$work"/user*/program.log
