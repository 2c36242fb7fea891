#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR): every target, or only those
# named in $BUILD_TARGET. A configured tree is configured again only when CMake
# arguments or another BUILD_TYPE are given; the build itself re-runs CMake when
# a CMakeLists.txt or a source folder changed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
type=${BUILD_TYPE:-RelWithDebInfo}
cached=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null || true)
if [ ! -f "$BUILD_DIR/build.ninja" ] || [ $# -gt 0 ] || [ "$cached" != "$type" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
fi
cmake --build "$BUILD_DIR" ${BUILD_TARGET:+--target $BUILD_TARGET}
