#!/usr/bin/env bash
# Builds everything and runs every test. Extra arguments go to CMake, e.g.
#   BUILD_DIR=build-san scripts/test.sh -DTARVELLO_SANITIZE=ON
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

build="${BUILD_DIR:-build}"
# Line tables are enough for a test's backtrace and spare a quarter of the
# compile time that full debug information costs.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELLO_WERROR=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "$@"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2
