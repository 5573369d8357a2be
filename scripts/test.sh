#!/usr/bin/env bash
# Installs what is needed, builds everything (tests and benchmarks included) in
# the build folder run.sh uses, and runs every test through ctest; GUI tests run
# offscreen. Exits non-zero on failure.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$here"
scripts/install-deps.sh
configure
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
log=$(mktemp)
trap 'rm -f "$log"' EXIT
set +e
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
skipped=$(grep -c '(Skipped)' "$log" || true)
if [ -z "$total" ]; then
  echo "the tests did not run (ctest exited with $status)"
  exit 1
fi
passed=$((total - failed - skipped))
summary="$passed tests passed"
[ "$skipped" -gt 0 ] && summary+=", $skipped skipped"
[ "$failed" -gt 0 ] && summary+=", $failed failed"
echo "$summary ($(shown "$build"))"
[ "$failed" -eq 0 ] && [ "$status" -eq 0 ]
