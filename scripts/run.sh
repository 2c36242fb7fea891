#!/usr/bin/env bash
# Installs what is missing, builds and starts hxmwd. Arguments go to the program
# (for example --root DIR, --lang 1, --quit-after-start). Without a display it runs offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
exec build/hxmwd "$@"
