#!/usr/bin/env bash
# Installs what is needed, builds tivara and tivara-cli in Release and starts
# Tivara in the current folder, where it keeps cfg.ini.
set -euo pipefail
source "$(dirname "$0")/common.sh"

display=yes
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  display=
  cat >&2 <<MSG
No display found: the window cannot start here. Building tivara and tivara-cli anyway.
On this machine use the command line, $(shown "$build")/src/cli/tivara-cli (see README.md);
to see the window, log in with "ssh -X" (or -Y), or start it under a virtual display:
  xvfb-run -a -s '-screen 0 1280x800x24' $0
MSG
fi

"$here/scripts/install-deps.sh"
configure
cmake --build "$build" -j"$(nproc)" --target tivara tivara-cli

gui=$build/src/app/tivara
cli=$build/src/cli/tivara-cli
if [ -z "$display" ]; then
  echo "built $(shown "$gui") and $(shown "$cli"); no display to start the window on"
  exit 0
fi
echo "built $(shown "$gui") and $(shown "$cli"); starting $(shown "$gui")"
exec "$gui" "$@"
