#!/usr/bin/env bash
# Developer entry point: installs what is missing, builds, starts or tests.
#
#   ./dev.sh start [ARGS...]   install, build and start the program (simulated
#                              keyboard when none is plugged in and no ARGS)
#   ./dev.sh test              install, build and run every test (ctest)
#   ./dev.sh build             install and build only
#
# Environment: TOLVAREN_SANITIZE=1 builds with ASan+UBSan into build-sanitize/;
# BUILD_DIR overrides the build folder.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake pkg-config git
          qt6-base-dev qt6-base-dev-tools libgl-dev
          libudev-dev libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xauth trayer x11-utils xdotool desktop-file-utils)

install_missing() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

cmake_args=()
if [ "${TOLVAREN_SANITIZE:-0}" = 1 ]; then
  BUILD_DIR=${BUILD_DIR:-build-sanitize}
  cmake_args+=(-DTOLVAREN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DTOLVAREN_BENCHMARKS=OFF)
else
  BUILD_DIR=${BUILD_DIR:-build}
fi
[ "${CI:-}" = true ] && cmake_args+=(-DTOLVAREN_WERROR=ON)

build() {
  install_missing
  cmake -S . -B "$BUILD_DIR" "${cmake_args[@]}"
  cmake --build "$BUILD_DIR" -j "$(nproc)"
}

cmd=${1:-start}
shift || true
case "$cmd" in
  build) build ;;
  test)
    build
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
    ;;
  start)
    build
    # Without arguments: the real keyboard when one is plugged in, else the simulated one.
    if [ $# -eq 0 ] && ! ls /sys/bus/hid/devices 2>/dev/null | grep -qi ':0C45:5004\.'; then
      echo "No Halvoren Q318-RGB Keyboard found: starting with the simulated keyboard (--simulate)."
      set -- --simulate
    fi
    exec "$BUILD_DIR/bin/tolvaren" "$@"
    ;;
  *) echo "usage: $0 start|test|build" >&2; exit 2 ;;
esac
