#!/usr/bin/env bash
# Developer entry point: installs what is missing, builds, starts or tests.
#
#   ./dev.sh start [ARGS...]   install, build and start the program (simulated
#                              keyboard when none is plugged in and no ARGS)
#   ./dev.sh test              install, build and run every test (ctest)
#   ./dev.sh build             install and build only
#   ./dev.sh package           install, then build and check the Debian
#                              package (build-deb/tolvaren_VERSION_ARCH.deb)
#   ./dev.sh fuzz [SECONDS]    build the fuzz targets with clang's libFuzzer
#                              (into build-fuzz/) and run each for SECONDS
#                              (default 60), starting from fuzz/corpus/
#
# Environment: TOLVAREN_SANITIZE=1 builds with ASan+UBSan into build-sanitize/;
# TOLVAREN_SANITIZE=thread builds the core with ThreadSanitizer into
# build-tsan/, and `test` then runs the device, configuration and session tests only;
# BUILD_DIR overrides the build folder.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake pkg-config git python3
          qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-wayland libgl-dev libxcb1-dev
          libxkbcommon-dev libxkbcommon-x11-dev x11-xkb-utils
          libudev-dev libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xauth trayer x11-utils xdotool desktop-file-utils imagemagick xwayland
          fonts-wqy-microhei
          scdoc man-db appstream shared-mime-info libglib2.0-bin file
          dpkg-dev lintian weston fish
          nlohmann-json3-dev libsystemd-dev
          dbus-daemon dbus-bin at-spi2-core python3-pyatspi)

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

cmd=${1:-start}
shift || true

cmake_args=()
build_targets=()
test_args=()
if [ "$cmd" = fuzz ]; then
  # Only the fuzz run needs clang; the normal build and tests do not.
  PACKAGES+=(clang)
  BUILD_DIR=${BUILD_DIR:-build-fuzz}
  export CC=clang CXX=clang++
  cmake_args+=(-DTOLVAREN_FUZZ=ON -DTOLVAREN_SANITIZE=ON -DTOLVAREN_GUI=OFF -DTOLVAREN_BENCHMARKS=OFF
               -DCMAKE_BUILD_TYPE=RelWithDebInfo)
elif [ "${TOLVAREN_SANITIZE:-0}" = thread ]; then
  BUILD_DIR=${BUILD_DIR:-build-tsan}
  cmake_args+=(-DTOLVAREN_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVAREN_GUI=OFF
               -DTOLVAREN_BENCHMARKS=OFF)
  # The threads live in the device layer; the configuration and session tests drive it.
  build_targets=(device_tests config_tests profile_tests session_tests)
  test_args=(-L '^(device_tests|config_tests|profile_tests|session_tests)$')
elif [ "${TOLVAREN_SANITIZE:-0}" = 1 ]; then
  BUILD_DIR=${BUILD_DIR:-build-sanitize}
  cmake_args+=(-DTOLVAREN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DTOLVAREN_BENCHMARKS=OFF)
else
  BUILD_DIR=${BUILD_DIR:-build}
fi
[ "${CI:-}" = true ] && cmake_args+=(-DTOLVAREN_WERROR=ON)

build() {
  install_missing
  cmake -S . -B "$BUILD_DIR" "${cmake_args[@]}"
  cmake --build "$BUILD_DIR" -j "$(nproc)" ${build_targets[@]:+--target "${build_targets[@]}"}
}

fuzz_all() {
  local seconds=${1:-60} target name corpus
  install_missing
  cmake -S . -B "$BUILD_DIR" "${cmake_args[@]}"
  local targets=()
  for corpus in fuzz/corpus/*/; do targets+=("fuzz_$(basename "$corpus")"); done
  cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${targets[@]}"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  for target in "${targets[@]}"; do
    name=${target#fuzz_}
    # New inputs go to a work corpus in the build folder; the committed seeds stay as they are.
    mkdir -p "$BUILD_DIR/corpus/$name" "$BUILD_DIR/findings/$name"
    echo "== $name: ${seconds}s"
    "$BUILD_DIR/bin/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$BUILD_DIR/findings/$name/" \
      "$BUILD_DIR/corpus/$name" "fuzz/corpus/$name" 2>&1 |
      tee "$BUILD_DIR/findings/$name.log" | grep -E '^(Done|==[0-9]+==ERROR|SUMMARY|stat::number_of_executed_units)' || true
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$BUILD_DIR/findings/$name.log")
    [ -n "$runs" ] && echo "$name: $((runs / seconds)) executions per second"
    if ls "$BUILD_DIR/findings/$name"/crash-* "$BUILD_DIR/findings/$name"/leak-* "$BUILD_DIR/findings/$name"/oom-* \
         "$BUILD_DIR/findings/$name"/timeout-* >/dev/null 2>&1; then
      echo "FINDING in $name: see $BUILD_DIR/findings/$name/ (add it to fuzz/crashes/$name/ once mended)"
      exit 1
    fi
  done
}

case "$cmd" in
  build) build ;;
  test)
    build
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" ${test_args[@]:+"${test_args[@]}"} "$@"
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
  fuzz) fuzz_all "$@" ;;
  package)
    install_missing
    exec packaging/build_deb.sh
    ;;
  *) echo "usage: $0 start|test|build|package|fuzz [SECONDS]" >&2; exit 2 ;;
esac
