#!/bin/bash
# cmake --install into a staging prefix puts every file of the program in its
# place, and the installed program runs from there (offscreen, simulated
# keyboard, its data taken from the installed share/tolvaren).
#
#   install_test.sh BUILD_DIR
set -u
build=$1
stage=$(mktemp -d)
first=
cleanup() {
  [ -n "$first" ] && kill "$first" 2>/dev/null
  rm -rf "$stage"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$stage/usr" >"$stage/install.log" 2>&1 || { cat "$stage/install.log"; exit 1; }

for file in bin/tolvaren \
            share/applications/org.tolvaren.Tolvaren.desktop \
            etc/xdg/autostart/org.tolvaren.Tolvaren.desktop \
            share/metainfo/org.tolvaren.Tolvaren.metainfo.xml \
            share/mime/packages/org.tolvaren.Tolvaren.xml \
            share/dbus-1/interfaces/org.tolvaren.Tolvaren.xml \
            share/bash-completion/completions/tolvarenctl \
            share/zsh/vendor-completions/_tolvarenctl \
            share/fish/vendor_completions.d/tolvarenctl.fish \
            share/icons/hicolor/scalable/apps/org.tolvaren.Tolvaren.svg \
            share/icons/hicolor/scalable/mimetypes/application-x-tolvaren-profile.svg \
            lib/udev/rules.d/70-tolvaren.rules \
            share/tolvaren/Lang0409.ini share/tolvaren/Lang0804.ini share/tolvaren/Lang0407.ini \
            share/tolvaren/Lang040C.ini share/tolvaren/Lang0C0A.ini share/tolvaren/Lang0411.ini \
            share/tolvaren/Help/index.html \
            share/tolvaren/Skins/Main.ini \
            share/tolvaren/Skins/UserDengColor_3.userd \
            share/tolvaren/Icons/128.png share/tolvaren/Icons/141.png share/tolvaren/Icons/142.png; do
  [ -s "$stage/usr/$file" ] || fail "$file was not installed"
done
# The manual pages, when this build rendered them (scdoc found).
if [ -f "$build/doc/tolvaren.1.gz" ]; then
  for page in tolvaren tolvarenctl; do
    [ -s "$stage/usr/share/man/man1/$page.1.gz" ] || fail "the manual page $page(1) was not installed"
  done
fi
for size in 16 22 24 32 48 64 128 256; do
  for icon in apps/org.tolvaren.Tolvaren mimetypes/application-x-tolvaren-profile; do
    png=$stage/usr/share/icons/hicolor/${size}x$size/$icon.png
    [ -s "$png" ] || fail "$icon was not installed at ${size}x$size"
    file -b "$png" 2>/dev/null | grep -q "PNG image data, $size x $size" || fail "$png is not a $size by $size picture"
  done
done
[ -x "$stage/usr/bin/tolvaren" ] || fail "the program is not executable"
menu=$stage/usr/share/applications/org.tolvaren.Tolvaren.desktop
autostart=$stage/usr/etc/xdg/autostart/org.tolvaren.Tolvaren.desktop
grep -qx 'Exec=tolvaren /Start' "$autostart" || fail "autostart entry does not start with /Start"
grep -qx 'Exec=tolvaren %f' "$menu" || fail "menu entry does not start with a file or nothing"
grep -qx 'MimeType=application/x-tolvaren-profile;' "$menu" || fail "menu entry does not open profile files"
rule=$stage/usr/lib/udev/rules.d/70-tolvaren.rules
grep -q 'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="0c45", ATTRS{idProduct}=="5004", TAG+="uaccess"' "$rule" || fail "udev rule content"
[ "$(stat -c %a "$rule")" = 644 ] || fail "udev rule mode is $(stat -c %a "$rule"), not 644"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$menu" || fail "menu entry is not valid"
  desktop-file-validate "$autostart" || fail "autostart entry is not valid"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$stage/usr/share/metainfo/org.tolvaren.Tolvaren.metainfo.xml" >"$stage/appstream.log" 2>&1 ||
    fail "metainfo is not valid: $(cat "$stage/appstream.log")"
fi
# The installed file type: a file with the profile file mark is one, whatever its name.
if command -v update-mime-database >/dev/null && command -v gio >/dev/null; then
  update-mime-database "$stage/usr/share/mime" >/dev/null 2>&1 || fail "update-mime-database"
  printf 'FD\x20\x00\x03\x00\x01\x00' >"$stage/profile.bin"
  type=$(XDG_DATA_DIRS=$stage/usr/share gio info -a standard::content-type "$stage/profile.bin" 2>/dev/null)
  echo "$type" | grep -q 'application/x-tolvaren-profile' || fail "a profile file is not recognised by its mark: $type"
fi

# The installed program, on its own data.
unset TOLVAREN_PROGRAM_DIR
"$stage/usr/bin/tolvaren" --version | grep -q '^tolvaren ' || fail "--version"
# The metainfo's newest release is this version.
version=$("$stage/usr/bin/tolvaren" --version | awk '{ print $2 }')
grep -m1 '<release ' "$stage/usr/share/metainfo/org.tolvaren.Tolvaren.metainfo.xml" | grep -q "version=\"$version\"" ||
  fail "the metainfo's first release is not $version"
mkdir -m 700 "$stage/run"
export XDG_RUNTIME_DIR=$stage/run XDG_DATA_HOME=$stage/data XDG_CONFIG_HOME=$stage/config XDG_CACHE_HOME=$stage/cache QT_QPA_PLATFORM=offscreen
"$stage/usr/bin/tolvaren" --simulate /Start >"$stage/run.log" 2>&1 &
first=$!
# Running once the per-user data folder was seeded from the installed template.
for _ in $(seq 100); do [ -f "$stage/data/Q318-RGB_ZM-2675-C/UserDengColor_0.userd" ] && break; sleep 0.2; done
[ -f "$stage/data/Q318-RGB_ZM-2675-C/UserDengColor_0.userd" ] || fail "the installed program did not set up the user data folder"
kill -0 "$first" 2>/dev/null || fail "the installed program ended early: $(cat "$stage/run.log")"
timeout 20 "$stage/usr/bin/tolvaren" /Kill || fail "/Kill of the installed program"
for _ in $(seq 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$first" 2>/dev/null; then
  fail "the installed program did not end after /Kill"
else
  wait "$first"; code=$?
  [ "$code" -eq 0 ] || fail "the installed program ended with $code: $(cat "$stage/run.log")"
  first=
fi

[ "$failures" -eq 0 ] && echo "install: all checks passed"
[ "$failures" -eq 0 ]
