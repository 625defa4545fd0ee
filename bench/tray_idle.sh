#!/bin/bash
# The program's idle cost in the tray, beside a minimal Qt tray program, on a
# real X display (Xvfb) with a tray host (trayer) and the simulated keyboard:
#
#   tray_idle.sh TOLVAREN_BINARY MINIMAL_TRAY_BINARY [SECONDS]
#
# (or: cmake --build build --target tray_idle_bench). Both programs start
# side by side, tolvaren with /Start so that it stays in the tray with the
# keyboard connected; after a settling spell the script samples both for
# SECONDS (default 30, or $TRAY_BENCH_SECONDS) and prints, for each:
#   CPU        share of one core used over the spell (task run time, schedstat)
#   wakeups/s  context switches of all its threads per second, the usual
#              stand-in for wakeups
#   RSS        resident memory at the end of the spell
# then the threads that woke up, and the time from launch to the main window
# on screen without /Start, in rounds with the minimal program, which shows a
# plain window of the same size ($TRAY_BENCH_STARTS rounds, default 15).
# The programs see no session bus unless TRAY_BENCH_SESSION_BUS=1 (see below).
set -u
program=$1
minimal=$2
seconds=${3:-${TRAY_BENCH_SECONDS:-30}}
settle=3
caller_bus=${DBUS_SESSION_BUS_ADDRESS:-}
. "$(dirname "$0")/../tools/testing/x_session.sh"

missing=$(x_session_missing Xvfb trayer xwininfo) &&
  { echo "tray_idle: $missing is not installed (./dev.sh installs it)" >&2; exit 2; }
x_session_start 1280x800 || { echo "tray_idle: Xvfb did not start" >&2; exit 1; }
# TRAY_BENCH_SESSION_BUS=1 (run under dbus-run-session): the programs keep the
# caller's session bus, so that tolvaren registers its bus interface.
[ "${TRAY_BENCH_SESSION_BUS:-0}" = 1 ] && [ -n "$caller_bus" ] && export DBUS_SESSION_BUS_ADDRESS=$caller_bus
start_trayer || { echo "tray_idle: trayer did not start" >&2; exit 1; }

# A fresh per-user world for every start of the program.
fresh_user() { x_session_user "$work/user$1"; }

# Sums over the live threads of a process: "run_ns switches".
sample() {
  local pid=$1 task run switches total_run=0 total_sw=0
  for task in /proc/"$pid"/task/*; do
    read -r run _ < "$task/schedstat" 2>/dev/null || continue
    switches=$(awk '/ctxt_switches/ {s += $2} END {print s + 0}' "$task/status" 2>/dev/null)
    total_run=$((total_run + run)); total_sw=$((total_sw + ${switches:-0}))
  done
  echo "$total_run $total_sw"
}
# Per thread: "name switches" (the main thread, which runs the user
# interface, marked), for the breakdown.
thread_switches() {
  local task name
  for task in /proc/"$1"/task/*; do
    name=$(cat "$task/comm" 2>/dev/null)
    [ "${task##*/}" = "$1" ] && name="$name(UI)" || name="$name(${task##*/})"
    printf '%s %s\n' "$name" \
      "$(awk '/ctxt_switches/ {s += $2} END {print s + 0}' "$task/status" 2>/dev/null)"
  done
}
rss_kb() { awk '/^VmRSS/ {print $2}' /proc/"$1"/status; }

# --- idle in the tray ---
fresh_user 1
"$program" --simulate /Start >"$work/tolvaren.log" 2>&1 &
tolvaren=$!; pids+=($tolvaren)
"$minimal" >"$work/minimal.log" 2>&1 &
minimal_pid=$!; pids+=($minimal_pid)
wait_for 20 docked tolvaren || { echo "tray_idle: tolvaren's icon did not dock" >&2; cat "$work/tolvaren.log" >&2; exit 1; }
wait_for 20 docked minimal_tray || { echo "tray_idle: the minimal program's icon did not dock" >&2; exit 1; }
sleep "$settle"

read -r t_run0 t_sw0 < <(sample "$tolvaren")
read -r m_run0 m_sw0 < <(sample "$minimal_pid")
thread_switches "$tolvaren" | sort > "$work/threads0"
start_ns=$(date +%s%N)
sleep "$seconds"
end_ns=$(date +%s%N)
read -r t_run1 t_sw1 < <(sample "$tolvaren")
read -r m_run1 m_sw1 < <(sample "$minimal_pid")
thread_switches "$tolvaren" | sort > "$work/threads1"
t_rss=$(rss_kb "$tolvaren"); m_rss=$(rss_kb "$minimal_pid")
elapsed_ns=$((end_ns - start_ns))

figures() {  # NAME RUN0 RUN1 SW0 SW1 RSS_KB
  awk -v name="$1" -v r0="$2" -v r1="$3" -v s0="$4" -v s1="$5" -v rss="$6" -v ns="$elapsed_ns" \
    'BEGIN { printf "| %-20s | %7.3f %% | %8.1f | %7.1f MB |\n", name, 100 * (r1 - r0) / ns, (s1 - s0) * 1e9 / ns, rss / 1024 }'
}
echo "Idle in the tray, ${seconds} s, simulated keyboard connected:"
echo
echo "| program              | CPU       | wakeups/s | RSS        |"
echo "|----------------------|-----------|-----------|------------|"
figures "tolvaren /Start" "$t_run0" "$t_run1" "$t_sw0" "$t_sw1" "$t_rss"
figures "minimal tray" "$m_run0" "$m_run1" "$m_sw0" "$m_sw1" "$m_rss"
awk -v t="$t_rss" -v m="$m_rss" 'BEGIN { printf "\nresident memory: %.2f x the minimal program\n", t / m }'
echo
echo "tolvaren's threads that woke up (per second):"
join "$work/threads0" "$work/threads1" | awk -v ns="$elapsed_ns" \
  '{ d = $3 - $2; if (d > 0) printf "  %-24s %6.1f\n", $1, d * 1e9 / ns }'

"$program" /Kill >/dev/null 2>&1
kill "$minimal_pid" 2>/dev/null
wait "$tolvaren" "$minimal_pid" 2>/dev/null

# --- launch to window on screen ---
window_size() { xwininfo -name "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'; }
# The X server's map event marks the window on screen (window_map_wait, built
# beside the program); without it, a loop polls xwininfo, which takes some of
# the processor from the start it times.
map_wait=$(dirname "$program")/window_map_wait
[ -x "$map_wait" ] || map_wait=
# Milliseconds from launch until the window named $1 is on screen; the rest
# runs it. The program is ended afterwards.
time_to_window() {
  local name=$1; shift
  local t0 t1 pid ms
  if [ -n "$map_wait" ]; then
    read -r ms pid < <("$map_wait" "$name" 20000 "$@" 2>>"$work/launch.log")
  else
    t0=$(date +%s%N)
    "$@" >>"$work/launch.log" 2>&1 &
    pid=$!
    until viewable -name "$name"; do
      kill -0 "$pid" 2>/dev/null || break
      [ $(( ($(date +%s%N) - t0) / 1000000 )) -gt 20000 ] && break
      sleep 0.005
    done
    t1=$(date +%s%N)
    viewable -name "$name" && ms=$(( (t1 - t0) / 1000000 )) || ms=-1
  fi
  echo "${ms:--1}"
  if [ "$name" = "$window_name" ] && [ "${ms:--1}" -ge 0 ]; then
    window_size "$name" >"$work/size"
    "$program" /Kill >/dev/null 2>&1
  fi
  [ -n "$pid" ] || return
  # Not always this shell's child: wait until it is gone all the same.
  # tolvaren ends by itself after /Kill; the minimal program is ended here.
  if [ "$name" = "$window_name" ]; then
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || return; sleep 0.05; done
  fi
  kill "$pid" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Every start has a fresh user. Both programs start in turns, so that each
# round sees the machine in one state; the figure is the median of the
# rounds' ratios.
start_rounds=${TRAY_BENCH_STARTS:-15}
launch() {  # NAME: one start of each program, tolvaren first
  fresh_user "launch-$1"
  local t m
  t=$(time_to_window "$window_name" "$program" --simulate)
  size=$(cat "$work/size" 2>/dev/null || echo "1100 560")
  m=$(time_to_window "minimal tray window" "$minimal" --window $size)
  echo "$t $m"
}
rounds() {  # COUNT: prints "t m" per round
  local i
  for i in $(seq "$1"); do launch "$i"; done
}
# "TOLVAREN MINIMAL RATIO" of rounds given as "t m" lines (failed rounds left out).
summary() {
  local rounds
  rounds=$(awk '$1 > 0 && $2 > 0')
  printf '%s %s %s\n' "$(awk '{print $1}' <<<"$rounds" | median)" "$(awk '{print $2}' <<<"$rounds" | median)" \
    "$(awk '{printf "%.3f\n", $1 / $2}' <<<"$rounds" | median)"
}
starts=$(rounds "$start_rounds")
read -r start_t start_m start_ratio < <(summary <<<"$starts")
size=$(cat "$work/size" 2>/dev/null || echo "1100 560")
echo
how="from the map event"; [ -n "$map_wait" ] || how="polled"
echo "Launch to window on screen (ms, $how), window ${size/ /x}, medians of $start_rounds rounds:"
echo "  tolvaren $start_t, minimal $start_m"
echo "    (tolvaren, minimal) $(tr '\n' ';' <<<"$starts" | sed 's/;$//; s/;/; /g')"
awk -v r="$start_ratio" 'BEGIN { if (r > 0) printf "launch: %.2f x the minimal program (median of the rounds)\n", r }'
