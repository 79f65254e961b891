#!/bin/bash
# Installs the Debian packages the build, the tests and the application need, when missing.
set -e
pkgs="build-essential cmake qt6-base-dev libqt6sql6-sqlite qt6-translations-l10n libchm-dev fp-utils
      sqlite3 libsqlite3-dev zlib1g-dev fonts-liberation2 fonts-dejavu-core
      xvfb xdotool imagemagick poppler-utils ccache"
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
