#!/usr/bin/env bash
# Installs what is missing, builds the program alone (scripts/test.sh builds the
# tests and benchmarks into the same build/) and starts hxmwd. Arguments go to the
# program (for example --root DIR, --lang 1, --quit-after-start). Without a display
# the program runs offscreen by itself: message boxes on stderr, the first start's
# job file DIR/Data/job.dat, and it runs until SIGINT or SIGTERM.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=build BUILD_TARGET=hxmwd scripts/build.sh
exec build/hxmwd "$@"
