#!/usr/bin/env bash
# Builds everything and runs every test. Extra arguments go to CMake, e.g.
#   BUILD_DIR=build-san scripts/test.sh -DTARVELLO_SANITIZE=ON
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELLO_WERROR=ON "$@"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2
