#!/usr/bin/env bash
# Runs every test layer and ends with one summary line over all of them:
# C++ unit tests (CTest), node unit tests, browser tests (chromium), and the
# real application end to end under Xvfb.
set -uo pipefail
cd "$(dirname "$0")/.."

# A second run beside this one (in the same checkout) names its own folder.
results=${QUORLIN_TEST_RESULTS:-build/test-results}
rm -rf "$results"
mkdir -p "$results"
export QUORLIN_PAGE_DIR="$PWD/build/page"
passed=0
failed=0

took() { echo "-- $1 took $(($(date +%s) - $2)) s"; }

echo "== C++ unit tests"
t0=$(date +%s)
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600 | tee "$results/ctest.txt"
line=$(grep -E 'tests passed, [0-9]+ tests? failed out of' "$results/ctest.txt" | tail -n1)
if [ -n "$line" ]; then
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
else
  echo "CTest gave no summary"
  failed=$((failed + 1))
fi
took "C++ unit tests" "$t0"

run_node() {  # name, concurrency, folders...
  local name=$1 concurrency=$2
  shift 2
  local dirs=()
  for d in "$@"; do
    if [ -n "$(find "$d" -name '*.test.mjs' 2>/dev/null | head -n1)" ]; then dirs+=("$d"); fi
  done
  ((${#dirs[@]})) || return 0
  echo "== $name"
  local t0
  t0=$(date +%s)
  # A test file that hangs fails after ten minutes (the longest takes a minute or two), instead of
  # holding the whole command until an outer limit ends it with no result.
  node --test --test-concurrency="$concurrency" --test-timeout=600000 \
    --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=tap --test-reporter-destination="$results/$name.tap" "${dirs[@]}"
  local rc=$?
  took "$name" "$t0"
  local p f
  p=$(grep -E '^# pass [0-9]+' "$results/$name.tap" | tail -n1 | awk '{print $3}')
  f=$(grep -E '^# fail [0-9]+' "$results/$name.tap" | tail -n1 | awk '{print $3}')
  passed=$((passed + ${p:-0}))
  failed=$((failed + ${f:-0}))
  if [ "$rc" -ne 0 ] && [ "${f:-0}" -eq 0 ]; then failed=$((failed + 1)); fi
}

run_node node-unit "$(nproc)" page/tests/unit
run_node browser 2 page/tests/browser
run_node e2e 1 tests/e2e

echo
echo "all layers: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
