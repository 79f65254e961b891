#!/bin/bash
# Installs the Debian packages the build, the tests and the application need, when missing.
set -e
pkgs="build-essential cmake qt6-base-dev libqt6sql6-sqlite qt6-translations-l10n libchm-dev fp-utils
      sqlite3 libsqlite3-dev zlib1g-dev pkg-config libxlsxwriter-dev xlsx2csv fonts-liberation2 fonts-liberation fonts-dejavu-core fonts-dejavu-extra fonts-noto-core libzint-dev zbar-tools
      xvfb xdotool imagemagick poppler-utils ccache clang libclang-rt-dev"
# With --packaging (scripts/package.sh): what builds and checks the .deb and .rpm, and gtk-launch
# (libgtk-3-bin) to start an installed copy from its desktop entry.
if [ "$1" = "--packaging" ]; then
  pkgs="$pkgs dpkg-dev fakeroot file rpm lintian desktop-file-utils appstream librsvg2-bin libgtk-3-bin"
fi
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi

# Name-declension rules: the petrovich package of the npm registry (MIT), pinned and checked.
# The archive is kept in third_party/; the build unpacks its rules.json and LICENSE.
root="$(cd "$(dirname "$0")/.." && pwd)"
petrovich="$root/third_party/petrovich-0.2.1.tgz"
petrovich_sha256=6f0b422dcceefe38c81df414e695cafdcc74fab0ae15c986b3fe2063e45e9da0
if ! echo "$petrovich_sha256  $petrovich" | sha256sum -c --status 2>/dev/null; then
  if ! command -v npm >/dev/null; then
    echo "Installing: npm"
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq npm
  fi
  mkdir -p "$root/third_party"
  rm -f "$petrovich"
  (cd "$root/third_party" && npm pack --silent petrovich@0.2.1 >/dev/null)
  if ! echo "$petrovich_sha256  $petrovich" | sha256sum -c --status; then
    echo "petrovich-0.2.1.tgz does not match its pinned checksum" >&2
    rm -f "$petrovich"
    exit 1
  fi
fi
