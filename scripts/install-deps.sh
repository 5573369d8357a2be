#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Tivara need;
# with --sanitizers also clang 14 for the sanitizer and fuzz builds (.ci/run,
# scripts/fuzz.sh). Idempotent: packages already present are not fetched again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins libqcustomplot-dev
  libqhull-dev libgeos-dev
  libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
  xvfb xauth
)
[ "${1:-}" = --sanitizers ] && packages+=(clang-14 libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "install-deps: missing packages (${missing[*]}); run as root to install them" >&2
    exit 1
  fi
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
