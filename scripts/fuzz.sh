#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang 14 (libFuzzer, address and
# undefined-behaviour sanitizers) and runs each one for SECONDS seconds
# (default 60) over its seed corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     TARGET: settings table numfmt targetpoints
#                                             number participants
#
# New inputs that reach new code are kept in <build>/corpus/<target>; an input
# that fails is written to <build>/findings/<target>/ and the script exits 1.
# Once the fault is mended, copy that input into fuzz/regressions/<target>/:
# the ordinary tests replay it from then on.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(settings table numfmt targetpoints number participants)
build=${TIVARA_FUZZ_BUILD_DIR:-build-fuzz}
cxx=${TIVARA_FUZZ_CXX:-clang++-14}
[ "$cxx" = clang++-14 ] && scripts/install-deps.sh --sanitizers

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DTIVARA_FUZZ=ON -DTIVARA_BUILD_TESTS=OFF -DTIVARA_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

status=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  echo "== fuzz_$t: $seconds s" >&2
  if ! "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
      "$build/corpus/$t" "fuzz/corpus/$t" 2>"$build/fuzz_$t.log"; then
    status=1
    echo "fuzz_$t found a failing input (see $build/fuzz_$t.log and $build/findings/$t/)" >&2
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/fuzz_$t.log" | \
    sed "s/^/fuzz_$t /" >&2 || true
done
exit $status
