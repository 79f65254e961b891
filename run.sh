#!/bin/bash
# Installs what is missing, builds and starts Острел on the demo journal.
set -e
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh
exec build/app/ostrel build/app/demo.db3 "$@"
