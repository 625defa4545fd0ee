#!/bin/bash
# Key labels in the X display's keyboard layout, set with setxkbmap, on the
# real program: with fr the cap at the US Q looks as the US A cap does, and
# the key editor names the key labelled A (the US Q key under fr) as it
# names A under us; with de, Y and Z trade places. Caps are cut from
# pictures of the windows (ImageMagick's import) and compared with compare.
#
#   keyboard_layout_session_test.sh TOLVAREN_BINARY SKIN_FOLDER
#
# The display is Xvfb; where its build keeps its first keymap whatever
# setxkbmap asks, XWayland under a headless weston (as on a Wayland desktop,
# where XWayland carries the layout). TOLVAREN_TEST_SCREENSHOTS=DIR keeps
# the windows' pictures in DIR. Exit status 77 (skipped) only when no such
# display can be made here.
set -u
program=$1 skins=$2
. "$(dirname "$0")/../../tools/testing/x_session.sh"

missing=$(x_session_missing Xvfb xdotool xwininfo setxkbmap import compare) &&
  { echo "skipped: $missing is not installed"; exit 77; }
x_session_user "$work"

takes_layouts() { setxkbmap fr 2>/dev/null && setxkbmap -query | grep -q '^layout: *fr$' && setxkbmap us; }
if x_session_start 1600x1000 && takes_layouts; then
  echo "display: Xvfb"
  input=xtest
else
  kill "${pids[@]}" 2>/dev/null
  missing=$(x_session_missing weston Xwayland) && { echo "skipped: Xvfb takes no layouts, $missing is not installed"; exit 77; }
  weston --backend=headless-backend.so --use-pixman --socket=tolvaren-layouts --idle-time=0 --xwayland \
    --width=1600 --height=1000 --log="$work/weston.log" >/dev/null 2>&1 &
  pids+=($!)
  xwayland_display() { grep -o 'xserver listening on display :[0-9]*' "$work/weston.log" | grep -o ':[0-9]*$'; }
  wait_for 20 xwayland_display >/dev/null || { echo "skipped: no XWayland display"; exit 77; }
  export DISPLAY=$(xwayland_display) QT_QPA_PLATFORM=xcb
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
  takes_layouts || { echo "skipped: neither Xvfb nor XWayland takes a layout from setxkbmap"; exit 77; }
  # A headless weston has no seat: XWayland takes no made-up input there.
  echo "display: XWayland (Xvfb took no layout); the key editor's part is left out"
  input=
fi

# rect INI KEY: "x y w h" of a [BUTTONINFO] rectangle
rect() { awk -F'[=,]' -v key="$2" '$1 == key {print $2, $3, $4, $5; exit}' "$1"; }
# cut WINDOW INI KEY FILE: the inside of KEY's control (inside the cap's rounded edge) in WINDOW
cut() {
  local x y w h
  read -r x y w h < <(rect "$2" "$3")
  import -window "$1" -crop "$((w - 8))x$((h - 10))+$((x + 4))+$((y + 4))" +repage "$4"
}
# alike A B: the two pictures differ by no more than the skin's JPEG noise
alike() { [ "$(compare -metric AE -fuzz 12% "$1" "$2" null: 2>&1)" = 0 ]; }
keep() { [ -n "${TOLVAREN_TEST_SCREENSHOTS:-}" ] && import -window "$1" "$TOLVAREN_TEST_SCREENSHOTS/$2"; return 0; }

# shoot LAYOUT: the program under LAYOUT; the caps of Q, A, Y, Z as $work/LAYOUT-KEY.png, and the
# key editor's key field after pressing the key labelled A as $work/LAYOUT-field.png.
shoot() {
  local layout=$1 main editor
  setxkbmap "$layout"
  open_program "$program" "$work/$layout.state" || { fail "$layout: no main window"; return; }
  main=$(main_window)
  sleep 0.5
  for key in KEY_010 KEY_01E KEY_015 KEY_02C; do cut "$main" "$skins/Main.ini" "$key" "$work/$layout-$key.png"; done
  keep "$main" "main-$layout.png"
  [ -n "$input" ] && press_a_in_editor "$layout" "$main"
  close_program "$program" || fail "$layout: the program did not end on /Kill"
}

# press_a_in_editor LAYOUT MAIN: the key editor opened on Q, the key labelled A pressed
press_a_in_editor() {
  local layout=$1 main=$2 editor
  click_at "$main" "$skins/Main.ini" KEY_010
  if wait_for 10 editor_window >/dev/null; then
    editor=$(editor_window)
    xdotool windowfocus --sync "$editor" 2>/dev/null
    xdotool key a
    sleep 0.5
    cut "$editor" "$skins/Composite.ini" FUNC_KEY_INPUT "$work/$layout-field.png"
    keep "$editor" "editor-$layout.png"
  else
    fail "$layout: no editor after clicking Q"
  fi
}

for layout in us fr de; do shoot "$layout"; done

alike "$work/us-KEY_010.png" "$work/us-KEY_01E.png" && fail "us: the Q and A caps look the same (no legends?)"
alike "$work/fr-KEY_010.png" "$work/us-KEY_01E.png" && pass "fr: the key at the US Q shows A" ||
  fail "fr: the key at the US Q does not look like the US A"
alike "$work/fr-KEY_01E.png" "$work/us-KEY_010.png" && pass "fr: the key at the US A shows Q" ||
  fail "fr: the key at the US A does not look like the US Q"
if [ -n "$input" ]; then
  alike "$work/fr-field.png" "$work/us-field.png" && pass "fr: the editor names the key labelled A as A" ||
    fail "fr: the editor names the key labelled A otherwise than under us"
fi
alike "$work/de-KEY_015.png" "$work/us-KEY_02C.png" && alike "$work/de-KEY_02C.png" "$work/us-KEY_015.png" &&
  pass "de: Y and Z trade places" || fail "de: Y and Z do not trade places"
alike "$work/de-KEY_010.png" "$work/us-KEY_010.png" && pass "de: Q stays Q" || fail "de: Q changed"

x_session_verdict "keyboard layout session" "$work/program.log"
