#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; arguments go to CMake
# (CI leaves the benchmarks out with -DHXMWD_BUILD_BENCH=OFF).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)"
