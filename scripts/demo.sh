#!/usr/bin/env bash
# Builds the console (Release) and runs it on the demo database, which is
# made from data/ when it is missing. Arguments go to the console.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTARVELLO_BUILD_TESTS=OFF -DTARVELLO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-release --target feedlot_console >/dev/null

# The console finds "tarvello_desktop.db" in its working folder by itself.
if [ ! -e tarvello_desktop.db ]; then
  cat data/schema.sql data/demo.sql | sqlite3 tarvello_desktop.db
fi
exec build-release/feedlot_console "$@"
