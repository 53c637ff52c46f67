#!/usr/bin/env bash
# Builds the native core's libFuzzer targets with clang in build-fuzz/ and
# runs each for a fixed time (FUZZ_SECONDS, default 30), FUZZ_JOBS of them
# at once (default: one per core), starting from the committed seeds in
# tests/fuzz/corpus/<target>/. Any finding (crash,
# sanitizer report, leak, timeout) fails the script; its reproducer is left
# in build-fuzz/ as <target>-crash-* or similar. Add it to the committed
# seeds once the fault is mended, so every later run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

build="${FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${FUZZ_SECONDS:-30}"
jobs="${FUZZ_JOBS:-$(nproc)}"
# Line tables are all a finding's stack trace needs.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DTARVELLO_BUILD_FUZZERS=ON -DTARVELLO_BUILD_TESTS=OFF -DTARVELLO_BUILD_BENCHMARKS=OFF >/dev/null

targets=()
for source in tests/fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
cmake --build "$build" --target "${targets[@]}"

# Each target runs in its own process for its own time; side by side, each
# still gets the time it would get one after the other.
status=0
for target in "${targets[@]}"; do
  [ -d "tests/fuzz/corpus/$target" ] && continue
  echo "$target: no committed seeds in tests/fuzz/corpus/$target"
  status=1
done
[ $status -eq 0 ] || exit $status
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  # libFuzzer writes what it finds into its first folder: a scratch one in
  # the build folder, so the checkout stays clean.
  mkdir -p "$build/corpus/$target"
  rm -f "$build/$target.status"
  ( result=0
    "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/$target-" "$build/corpus/$target" "tests/fuzz/corpus/$target" \
      >"$build/$target.log" 2>&1 || result=$?
    echo $result >"$build/$target.status" ) &
done
wait

for target in "${targets[@]}"; do
  log="$build/$target.log"
  if [ "$(cat "$build/$target.status" 2>/dev/null)" = 0 ]; then
    echo "$target: clean ($(grep -o 'Done [0-9]* runs' "$log" || echo 'runs unknown'))"
  else
    echo "$target: FINDING, see $log; once mended, add the reproducer to tests/fuzz/corpus/$target/"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
