#!/usr/bin/env bash
# Builds the native core's libFuzzer targets with clang in build-fuzz/ and
# runs each for a fixed time (FUZZ_SECONDS, default 30). Any finding (crash,
# sanitizer report, leak, timeout) fails the script; its reproducer is left
# in build-fuzz/ as <target>-crash-* or similar.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

build="${FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${FUZZ_SECONDS:-30}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DTARVELLO_BUILD_FUZZERS=ON -DTARVELLO_BUILD_TESTS=OFF -DTARVELLO_BUILD_BENCHMARKS=OFF >/dev/null

targets=()
for source in tests/fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
cmake --build "$build" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  log="$build/$target.log"
  mkdir -p "$corpus"
  if "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$build/$target-" "$corpus" >"$log" 2>&1; then
    echo "$target: clean ($(grep -o 'Done [0-9]* runs' "$log" || echo 'runs unknown'))"
  else
    echo "$target: FINDING, see $log"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
