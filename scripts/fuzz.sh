#!/usr/bin/env bash
# Builds the native core's libFuzzer targets with clang in build-fuzz/ and
# runs each for a fixed time (FUZZ_SECONDS, default 30), starting from the
# committed seeds in tests/fuzz/corpus/<target>/. Any finding (crash,
# sanitizer report, leak, timeout) fails the script; its reproducer is left
# in build-fuzz/ as <target>-crash-* or similar. Add it to the committed
# seeds once the fault is mended, so every later run replays it.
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
  # libFuzzer writes what it finds into its first folder: a scratch one in
  # the build folder, so the checkout stays clean.
  scratch="$build/corpus/$target"
  seeds="tests/fuzz/corpus/$target"
  log="$build/$target.log"
  mkdir -p "$scratch"
  [ -d "$seeds" ] || { echo "$target: no committed seeds in $seeds"; status=1; continue; }
  if "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$build/$target-" "$scratch" "$seeds" >"$log" 2>&1; then
    echo "$target: clean ($(grep -o 'Done [0-9]* runs' "$log" || echo 'runs unknown'))"
  else
    echo "$target: FINDING, see $log; once mended, add the reproducer to $seeds/"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
