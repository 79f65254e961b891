#!/bin/bash
# Installs what is missing, builds and runs every test offscreen.
set -e
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 "$@"
