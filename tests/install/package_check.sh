#!/usr/bin/env bash
# Builds the Debian package the way a release does (its own build tree,
# prefix /usr), then checks it with dpkg-deb alone: control fields, the
# ldconfig trigger, the shlibs entry and the exact file list. It also unpacks
# the package (never installs it) and builds the C host against the unpacked
# files through pkg-config.
#   package_check.sh SOURCE_DIR WORK_DIR VERSION SOVERSION [CMAKE ARGUMENTS...]
# VERSION is the project's, SOVERSION libnolvaris_core's ABI number.
set -euo pipefail
source="$(realpath "$1")" work="$2" version="$3" major="$4"
shift 4
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
package=tarvello-feedlot
# libnolvaris_exact's own version, from the macros in its header.
exact_version="$(sed -nE 's/^#define NOLVARIS_EXACT_VERSION_(MAJOR|MINOR|PATCH) ([0-9]+)$/\2/p' \
                 "$source/core/nolvaris_exact.h" | paste -sd.)"

fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir -p "$work"
work="$(realpath "$work")"
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DTARVELLO_BUILD_TESTS=OFF -DTARVELLO_BUILD_BENCHMARKS=OFF "$@" >/dev/null
cmake --build "$work/build" >/dev/null
rm -f "$work/build"/*.deb
(cd "$work/build" && cpack -G DEB >/dev/null)
deb="$work/build/${package}_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb"

echo "== control"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
depends="$(field Depends)"
echo "Depends: $depends"
for needed in libc6 libsqlite3-0 coinor-libclp1; do
  grep -E "(^|, )$needed( |,|$)" <<<"$depends" >/dev/null || fail "Depends lacks $needed"
done
control="$(mktemp -d)"
scratch="$(mktemp -d)"
trap 'rm -rf "$control" "$scratch"' EXIT
dpkg-deb -e "$deb" "$control"
grep -x 'activate-noawait ldconfig' "$control/triggers" >/dev/null || fail "no ldconfig trigger"
grep -x "libnolvaris_core $major $package (>= $version)" "$control/shlibs" >/dev/null || fail "shlibs: $(cat "$control/shlibs")"
grep -x "libnolvaris_exact ${exact_version%%.*} $package (>= $version)" "$control/shlibs" >/dev/null || fail "shlibs: $(cat "$control/shlibs")"

echo "== files"
lib="./usr/lib/$multiarch"
expected="$(sort <<EOF_LIST
./usr/bin/feedlot_console
./usr/include/nolvaris/nolvaris_core.h
./usr/include/nolvaris/nolvaris_exact.h
$lib/cmake/Tarvello/TarvelloConfig.cmake
$lib/cmake/Tarvello/TarvelloConfigVersion.cmake
$lib/cmake/Tarvello/TarvelloTargets-release.cmake
$lib/cmake/Tarvello/TarvelloTargets.cmake
$lib/libnolvaris_core.so
$lib/libnolvaris_core.so.$major
$lib/libnolvaris_core.so.$version
$lib/libnolvaris_exact.so
$lib/libnolvaris_exact.so.1
$lib/libnolvaris_exact.so.$exact_version
$lib/pkgconfig/nolvaris_core.pc
$lib/pkgconfig/nolvaris_exact.pc
./usr/share/doc/$package/README.md
./usr/share/tarvello/animal-defaults.json
./usr/share/tarvello/nutrient-variability.json
./usr/share/tarvello/ration-limits.json
./usr/share/tarvello/vega/LICENSE.vega
./usr/share/tarvello/vega/LICENSE.vega-embed
./usr/share/tarvello/vega/LICENSE.vega-lite
./usr/share/tarvello/vega/vega-embed.min.js
./usr/share/tarvello/vega/vega-lite.min.js
./usr/share/tarvello/vega/vega.min.js
./usr/share/man/man1/feedlot_console.1.gz
EOF_LIST
)"
# Files and links only; the folders follow from them.
actual="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)"
if [ "$expected" != "$actual" ]; then
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  fail "file list differs (< expected, > in the package)"
fi
owners="$(dpkg-deb -c "$deb" | awk '{ print $2 }' | sort -u)"
[ "$owners" = "root/root" ] || fail "owners: $owners"

echo "== unpacked"
dpkg-deb -x "$deb" "$scratch"
soname="$(readelf -d "$scratch/usr/lib/$multiarch/libnolvaris_core.so.$version" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')"
[ "$soname" = "libnolvaris_core.so.$major" ] || fail "soname $soname"
first="$("$scratch/usr/bin/feedlot_console" --version | head -n 1)"
[ "$first" = "feedlot_console $version" ] || fail "--version says '$first'"
export PKG_CONFIG_PATH="$scratch/usr/lib/$multiarch/pkgconfig"
# shellcheck disable=SC2046
cc -std=c11 -o "$scratch/pc-host" "$source/tests/core/CHost_check.c" $(pkg-config --cflags --libs nolvaris_core)
LD_LIBRARY_PATH="$scratch/usr/lib/$multiarch" "$scratch/pc-host" || fail "host against the unpacked package"

echo "package checks passed: $(basename "$deb")"
