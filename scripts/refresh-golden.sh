#!/usr/bin/env bash
# Reruns every stored case of tests/golden/ and rewrites its folder with what
# the program writes now, printing which cases changed byte for byte; review
# them with `git diff tests/golden`. Builds nothing: build the targets
# golden_cases and tivara-cli first.
#
#   scripts/refresh-golden.sh [BUILD_DIR] [CASE...]
#
# BUILD_DIR defaults to $TIVARA_BUILD_DIR or build/; TIVARA_CLI names another
# tivara-cli to run (with libtivara_figure.so beside it).
set -euo pipefail
source "$(dirname "$0")/common.sh"
if [[ $# -gt 0 ]]; then
    build=$1
    shift
    case $build in /*) ;; *) build=$PWD/$build ;; esac
fi
driver=$build/tests/golden/golden_cases
cli=${TIVARA_CLI:-$build/src/cli/tivara-cli}
for program in "$driver" "$cli"; do
    if [[ ! -x $program ]]; then
        echo "refresh-golden: $(shown "$program") is missing; build it first:" \
             "cmake --build $(shown "$build") --target golden_cases tivara-cli" >&2
        exit 1
    fi
done
export QT_QPA_PLATFORM=offscreen
exec "$driver" --refresh --cli "$cli" --repo "$here" "$@"
