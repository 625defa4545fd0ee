#!/usr/bin/env bash
# Builds the Debian package into build-deb/ and checks it: its contents list,
# lintian (no error), the programs run from the unpacked package, and the
# maintainer scripts end well with and without udev.
#
#   packaging/build_deb.sh        (BUILD_DIR overrides build-deb)
#
# Needs the packages ./dev.sh installs (dpkg-dev for dpkg-shlibdeps, lintian).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-deb}

# Only what the package holds is built; the install step does not build the
# tests (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY).
werror=()
[ "${CI:-}" = true ] && werror=(-DTOLVAREN_WERROR=ON)
cmake -S . -B "$build" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVAREN_BENCHMARKS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON ${werror[@]+"${werror[@]}"} >/dev/null
cmake --build "$build" -j "$(nproc)" --target tolvaren tolvarenctl tolvaren_skin tolvaren_data tolvaren_icons \
  tolvaren_man_pages tolvaren_package_changelog
rm -f "$build"/tolvaren_*.deb
(cd "$build" && cpack -G DEB >cpack.log) || { cat "$build/cpack.log"; exit 1; }
deb=$(ls "$build"/tolvaren_*.deb)
echo "== $deb"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

contents=$(dpkg -c "$deb" | awk '{ print $1, $6 }')
for file in ./usr/bin/tolvaren ./usr/bin/tolvarenctl \
            ./usr/lib/udev/rules.d/70-tolvaren.rules \
            ./usr/share/metainfo/org.tolvaren.Tolvaren.metainfo.xml \
            ./usr/share/applications/org.tolvaren.Tolvaren.desktop \
            ./etc/xdg/autostart/org.tolvaren.Tolvaren.desktop \
            ./usr/share/mime/packages/org.tolvaren.Tolvaren.xml \
            ./usr/share/dbus-1/interfaces/org.tolvaren.Tolvaren.xml \
            ./usr/share/man/man1/tolvaren.1.gz ./usr/share/man/man1/tolvarenctl.1.gz \
            ./usr/share/bash-completion/completions/tolvarenctl \
            ./usr/share/zsh/vendor-completions/_tolvarenctl \
            ./usr/share/fish/vendor_completions.d/tolvarenctl.fish \
            ./usr/share/icons/hicolor/16x16/apps/org.tolvaren.Tolvaren.png \
            ./usr/share/icons/hicolor/256x256/apps/org.tolvaren.Tolvaren.png \
            ./usr/share/icons/hicolor/scalable/apps/org.tolvaren.Tolvaren.svg \
            ./usr/share/icons/hicolor/48x48/mimetypes/application-x-tolvaren-profile.png \
            ./usr/share/doc/tolvaren/copyright ./usr/share/doc/tolvaren/changelog.gz \
            ./usr/share/tolvaren/Lang0409.ini ./usr/share/tolvaren/Skins/Main.ini; do
  grep -q " $file\$" <<<"$contents" || fail "the package does not hold $file"
done
grep -q '^-rw-r--r-- ./usr/lib/udev/rules.d/70-tolvaren.rules$' <<<"$contents" || fail "the udev rule is not mode 644"

version=$(dpkg-deb -f "$deb" Version)
head -n1 packaging/changelog | grep -q "^tolvaren ($version) " || fail "packaging/changelog does not start with $version"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in qt6-wayland libqt6widgets6 libqt6dbus6 libudev1 libsystemd0; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = /etc/xdg/autostart/org.tolvaren.Tolvaren.desktop ] ||
  fail "the autostart entry is not a conffile"

# lintian: warnings shown, any error fails.
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

# The unpacked programs find their data in the package's share/tolvaren.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$root/DEBIAN"
"$root/usr/bin/tolvarenctl" --version | grep -q "^tolvarenctl " || fail "the packaged tolvarenctl does not run"
env -u TOLVAREN_PROGRAM_DIR XDG_DATA_HOME="$root/home/data" XDG_CONFIG_HOME="$root/home/config" \
  "$root/usr/bin/tolvarenctl" lighting --simulate | grep -q '^Mode: ' || fail "the packaged tolvarenctl finds no language file"

# The maintainer scripts: with udev absent (a chroot) and with udevadm that
# cannot reach a udev daemon, both end with 0.
mkdir "$root/no-udev"
for tool in sh true; do ln -s "$(command -v $tool)" "$root/no-udev/$tool"; done
for script in postinst postrm; do
  arg=configure; [ "$script" = postrm ] && arg=remove
  PATH=$root/no-udev "$root/no-udev/sh" "$root/DEBIAN/$script" "$arg" || fail "$script $arg without udev"
  sh "$root/DEBIAN/$script" "$arg" || fail "$script $arg"
done

[ "$failures" -eq 0 ] && echo "package: all checks passed"
[ "$failures" -eq 0 ]
