#!/usr/bin/env bash
# Installs what is needed, builds in Release and starts Tivara in the current folder,
# where it keeps cfg.ini.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
build=${TIVARA_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target tivara
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found; start it under a virtual display with: xvfb-run -a -s '-screen 0 1280x800x24' $0" >&2
  exit 1
fi
exec "$build/src/app/tivara" "$@"
