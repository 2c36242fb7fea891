#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; arguments go to CMake
# (CI leaves the benchmarks out with -DHXMWD_BUILD_BENCH=OFF).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
# Most tests spend their time waiting on the program, the simulator or a timer,
# not on the processor, so more of them run at once than there are cores. Those
# labelled "alone" time the display's answers: they run after the others, with
# nothing else beside them but each other.
status=0
ctest --test-dir build --output-on-failure -j "$((2 * $(nproc) + 2))" -LE '^alone$' || status=$?
HXMWD_ALONE_TOGETHER=1 ctest --test-dir build --output-on-failure -j "$(nproc)" -L '^alone$' || status=$?
exit "$status"
