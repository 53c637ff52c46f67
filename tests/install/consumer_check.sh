#!/usr/bin/env bash
# Installs a build tree into a scratch prefix, moves the prefix elsewhere (an
# install must not depend on where it was made), then builds and runs the C
# hosts (one per library) against the installed files twice: through
# find_package and through pkg-config.
#   consumer_check.sh BUILD_DIR SOURCE_DIR LIBDIR
set -euo pipefail
build="$(realpath "$1")" source="$(realpath "$2")" libdir="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
host="$source/tests/core/CHost_check.c"
exact_host="$source/tests/core/CExactHost_check.c"

cmake --install "$build" --prefix "$scratch/staged" >/dev/null
mv "$scratch/staged" "$scratch/prefix"
prefix="$scratch/prefix"

fail() { echo "FAILED: $*" >&2; exit 1; }

# The header has a folder of its own.
[ -f "$prefix/include/nolvaris/nolvaris_core.h" ] || fail "header not in include/nolvaris"
[ -f "$prefix/include/nolvaris/nolvaris_exact.h" ] || fail "exact header not in include/nolvaris"
[ ! -e "$prefix/include/nolvaris_core.h" ] || fail "header also at the top of include"
[ -f "$prefix/share/man/man1/feedlot_console.1.gz" ] || fail "no man page"
gzip -t "$prefix/share/man/man1/feedlot_console.1.gz" || fail "man page is not gzip"

echo "== find_package"
cmake -S "$source/tests/install/consumer" -B "$scratch/cmake-host" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$prefix" -DHOST_SOURCE="$host" -DEXACT_HOST_SOURCE="$exact_host" >/dev/null
cmake --build "$scratch/cmake-host" >/dev/null
LD_LIBRARY_PATH="$prefix/$libdir" "$scratch/cmake-host/c_host" || fail "host built through find_package"
LD_LIBRARY_PATH="$prefix/$libdir" "$scratch/cmake-host/c_exact_host" || fail "exact host built through find_package"
# It runs the installed library, not the build tree's.
LD_LIBRARY_PATH="$prefix/$libdir" ldd "$scratch/cmake-host/c_host" | grep "$prefix/$libdir/libnolvaris_core.so" >/dev/null \
  || fail "host through find_package does not load the installed library"

echo "== pkg-config"
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
pkg-config --exists nolvaris_core || fail "pkg-config does not find nolvaris_core"
# shellcheck disable=SC2046
cc -std=c11 -o "$scratch/pc-host" "$host" $(pkg-config --cflags --libs nolvaris_core)
LD_LIBRARY_PATH="$prefix/$libdir" "$scratch/pc-host" || fail "host built through pkg-config"
pkg-config --exists nolvaris_exact || fail "pkg-config does not find nolvaris_exact"
exact_version="$(sed -nE 's/^#define NOLVARIS_EXACT_VERSION_(MAJOR|MINOR|PATCH) ([0-9]+)$/\2/p' \
                 "$source/core/nolvaris_exact.h" | paste -sd.)"
[ "$(pkg-config --modversion nolvaris_exact)" = "$exact_version" ] ||
  fail "nolvaris_exact.pc says $(pkg-config --modversion nolvaris_exact), the header $exact_version"
# shellcheck disable=SC2046
cc -std=c11 -o "$scratch/pc-exact-host" "$exact_host" $(pkg-config --cflags --libs nolvaris_exact)
LD_LIBRARY_PATH="$prefix/$libdir" "$scratch/pc-exact-host" || fail "exact host built through pkg-config"

echo "== html report from the moved install"
# The console finds the chart bundles beside itself, wherever the prefix is.
cat "$source/data/schema.sql" "$source/data/demo.sql" | sqlite3 "$scratch/demo.db"
"$prefix/bin/feedlot_console" --formulate --db "$scratch/demo.db" --html "$scratch/report.html" >/dev/null \
  || fail "the installed console wrote no HTML report"
grep -qF "$(head -c 120 "$prefix/share/tarvello/vega/vega.min.js")" "$scratch/report.html" \
  || fail "the report does not inline the installed bundle"

echo "consumer checks passed"
