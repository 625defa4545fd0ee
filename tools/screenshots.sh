#!/usr/bin/env bash
# Draws the screenshots the AppStream metainfo names (kept in
# app/desktop/screenshots/, published under https://tolvaren.org/screenshots/)
# with the program's own skin viewer, from a build.
#
#   tools/screenshots.sh [BUILD_DIR]     (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=app/desktop/screenshots
mkdir -p "$out"
shoot() {  # WINDOW FILE
  QT_QPA_PLATFORM=offscreen TOLVAREN_PROGRAM_DIR="$build/bin" "$build/bin/tolvaren" \
    --show-skin "$1" --screenshot "$out/$2" 2>/dev/null
  echo "$out/$2"
}
shoot main main-window.png
shoot composite key-editor.png
shoot composite:macro macro-editor.png
