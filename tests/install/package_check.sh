#!/usr/bin/env bash
# Makes the Debian packages from the tree already built and checks them as a
# user would meet them: control fields and files with dpkg-deb, the unpacked
# files (sonames, the console's version, the copyright, a demo database made
# from /usr/share/tarvello and planned on, a host built through pkg-config),
# and lintian where it is present. Run as root (as CI does), it also installs
# them with dpkg -i, builds the two C hosts against libnolvaris-dev through
# find_package and plans on the demo database made from the installed data,
# then purges them again, on failure too.
#   package_check.sh BUILD_DIR SOURCE_DIR VERSION CORE_VERSION CORE_SOVERSION EXACT_VERSION EXACT_SOVERSION
set -euo pipefail
build="$(realpath "$1")" source="$(realpath "$2")" version="$3"
core_version="$4" core_major="$5" exact_version="$6" exact_major="$7"
arch="$(dpkg --print-architecture)"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
lib="usr/lib/$multiarch"
tool=tarvello-feedlot core="libnolvaris-core$core_major" exact="libnolvaris-exact$exact_major" dev=libnolvaris-dev
packages=("$core" "$exact" "$dev" "$tool")
declare -A versions=([$core]="$core_version" [$exact]="$exact_version" [$dev]="$version" [$tool]="$version")

scratch="$(mktemp -d)"
chmod 755 "$scratch"
installed=""
lintian_pid=""
cleanup() {
  [ -z "$lintian_pid" ] || kill "$lintian_pid" 2>/dev/null || true
  # Leave the machine as found: whatever this run installed goes again.
  if [ -n "$installed" ]; then
    dpkg --purge "${packages[@]}" >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

echo "== packages (at ${SECONDS} s)"
"$source/cmake/debian/make-packages.sh" "$build" "$scratch/debs" >/dev/null
declare -A deb
for p in "${packages[@]}"; do
  deb[$p]="$scratch/debs/${p}_${versions[$p]}_$arch.deb"
  [ -f "${deb[$p]}" ] || fail "no package ${deb[$p]##*/}: $(ls "$scratch/debs")"
done
[ "$(find "$scratch/debs" -name '*.deb' | wc -l)" -eq ${#packages[@]} ] || fail "other packages: $(ls "$scratch/debs")"

# lintian takes longest; it runs beside the checks below and is read at the end.
lintian_pid=""
if command -v lintian >/dev/null; then
  lintian "${deb[@]}" >"$scratch/lintian.txt" 2>&1 &
  lintian_pid=$!
fi

echo "== control (at ${SECONDS} s)"
field() { dpkg-deb -f "${deb[$1]}" "$2"; }
depends_on() {  # PACKAGE NEEDED...
  local package="$1" depends
  shift
  depends="$(field "$package" Depends)"
  for needed in "$@"; do
    grep -E "(^|, )$needed( |,|$)" <<<"$depends" >/dev/null || fail "$package: Depends lacks $needed: $depends"
  done
}
for p in "${packages[@]}"; do
  [ "$(field "$p" Package)" = "$p" ] || fail "$p: Package is $(field "$p" Package)"
  [ "$(field "$p" Version)" = "${versions[$p]}" ] || fail "$p: Version $(field "$p" Version), not ${versions[$p]}"
  [ "$(field "$p" Architecture)" = "$arch" ] || fail "$p: Architecture $(field "$p" Architecture)"
  grep -E '^[^<>@]+ <[^<>@ ]+@[^<>@ ]+\.[a-z]+>$' <<<"$(field "$p" Maintainer)" >/dev/null \
    || fail "$p: Maintainer '$(field "$p" Maintainer)' is not Name <address>"
  source_field="tarvello"
  [ "${versions[$p]}" = "$version" ] || source_field="tarvello ($version)"
  [ "$(field "$p" Source)" = "$source_field" ] || fail "$p: Source '$(field "$p" Source)', not '$source_field'"
done
for p in "$core" "$exact"; do
  [ "$(field "$p" Section)" = libs ] || fail "$p: Section $(field "$p" Section)"
done
[ "$(field "$dev" Section)" = libdevel ] || fail "$dev: Section $(field "$dev" Section)"
depends_on "$core" libc6 libstdc\\+\\+6
depends_on "$exact" libc6 coinor-libclp1
depends_on "$tool" libc6 libsqlite3-0 coinor-libclp1
[ "$(field "$dev" Depends)" = "$core (= $core_version), $exact (= $exact_version)" ] \
  || fail "$dev: Depends $(field "$dev" Depends)"

# The libraries register through the ldconfig trigger, not maintainer
# scripts, and point what links them at their package.
for p in "${packages[@]}"; do
  dpkg-deb -e "${deb[$p]}" "$scratch/control-$p"
  for script in preinst postinst prerm postrm; do
    [ ! -e "$scratch/control-$p/$script" ] || fail "$p has a $script"
  done
done
for p in "$core" "$exact"; do
  [ "$(cat "$scratch/control-$p/triggers")" = "activate-noawait ldconfig" ] || fail "$p: triggers"
done
[ "$(cat "$scratch/control-$core/shlibs")" = "libnolvaris_core $core_major $core (>= $core_version)" ] \
  || fail "$core: shlibs $(cat "$scratch/control-$core/shlibs")"
[ "$(cat "$scratch/control-$exact/shlibs")" = "libnolvaris_exact $exact_major $exact (>= $exact_version)" ] \
  || fail "$exact: shlibs $(cat "$scratch/control-$exact/shlibs")"
for p in "$dev" "$tool"; do
  [ ! -e "$scratch/control-$p/triggers" ] && [ ! -e "$scratch/control-$p/shlibs" ] || fail "$p: triggers or shlibs"
done

echo "== files (at ${SECONDS} s)"
# Files and links only; the folders follow from them.
files() { dpkg-deb -c "${deb[$1]}" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort; }
doc() { printf '%s\n' "usr/share/doc/$1/changelog.gz" "usr/share/doc/$1/copyright"; }
check_files() {  # PACKAGE, expected list on standard input
  local expected actual
  expected="$(sort)"
  actual="$(files "$1")"
  if [ "$expected" != "$actual" ]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "$1: file list differs (< expected, > in the package)"
  fi
}
{ doc "$core"; printf '%s\n' "$lib/libnolvaris_core.so.$core_major" "$lib/libnolvaris_core.so.$core_version"; } | check_files "$core"
{ doc "$exact"; printf '%s\n' "$lib/libnolvaris_exact.so.$exact_major" "$lib/libnolvaris_exact.so.$exact_version"; } | check_files "$exact"
{ doc "$dev"; cat <<EOF_LIST
usr/include/nolvaris/nolvaris_core.h
usr/include/nolvaris/nolvaris_exact.h
$lib/cmake/Tarvello/TarvelloConfig.cmake
$lib/cmake/Tarvello/TarvelloConfigVersion.cmake
$lib/cmake/Tarvello/TarvelloTargets-$(sed -nE 's/^CMAKE_BUILD_TYPE:[A-Z]+=(.*)$/\1/p' "$build/CMakeCache.txt" | tr '[:upper:]' '[:lower:]').cmake
$lib/cmake/Tarvello/TarvelloTargets.cmake
$lib/libnolvaris_core.so
$lib/libnolvaris_exact.so
$lib/pkgconfig/nolvaris_core.pc
$lib/pkgconfig/nolvaris_exact.pc
EOF_LIST
} | check_files "$dev"
data_files="schema.sql demo.sql feed-tags.json ration-limits.json nutrient-variability.json animal-defaults.json stock-example.json"
formats="ration-limits stock nutrient-variability animal-defaults feed-tags"
{ doc "$tool"
  cat <<EOF_LIST
usr/bin/feedlot_console
usr/share/doc/$tool/README.md
usr/share/man/man1/feedlot_console.1.gz
usr/share/tarvello/vega/LICENSE.vega
usr/share/tarvello/vega/LICENSE.vega-embed
usr/share/tarvello/vega/LICENSE.vega-lite
usr/share/tarvello/vega/vega-embed.min.js
usr/share/tarvello/vega/vega-lite.min.js
usr/share/tarvello/vega/vega.min.js
EOF_LIST
  for f in $data_files; do echo "usr/share/tarvello/$f"; done
  for f in $formats; do echo "usr/share/man/man5/tarvello-$f.5.gz"; done
} | check_files "$tool"
for p in "${packages[@]}"; do
  owners="$(dpkg-deb -c "${deb[$p]}" | awk '{ print $2 }' | sort -u)"
  [ "$owners" = "root/root" ] || fail "$p: owners $owners"
done

echo "== unpacked (at ${SECONDS} s)"
# As any user: unpack all four into one tree, as an install would lay them.
root="$scratch/root"
for p in "${packages[@]}"; do dpkg-deb -x "${deb[$p]}" "$root"; done
for pair in "libnolvaris_core.so.$core_version libnolvaris_core.so.$core_major" \
            "libnolvaris_exact.so.$exact_version libnolvaris_exact.so.$exact_major"; do
  set -- $pair
  soname="$(readelf -d "$root/$lib/$1" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')"
  [ "$soname" = "$2" ] || fail "$1: soname $soname"
done
first="$("$root/usr/bin/feedlot_console" --version | head -n 1)"
[ "$first" = "feedlot_console $version" ] || fail "--version says '$first'"
for p in "${packages[@]}"; do
  top="$(zcat "$root/usr/share/doc/$p/changelog.gz" | head -n 1)"
  [ "$top" = "tarvello ($version) unstable; urgency=medium" ] || fail "$p: changelog starts '$top'"
done
# Every shipped third-party file is named in the copyright file.
copyright="$root/usr/share/doc/$tool/copyright"
for f in "$root"/usr/share/tarvello/vega/*; do
  grep -qE "^(Files:)? +usr/share/tarvello/vega/${f##*/}$" "$copyright" || fail "copyright does not name ${f##*/}"
done
# The demo from the package's files alone.
cat "$root/usr/share/tarvello/schema.sql" "$root/usr/share/tarvello/demo.sql" | sqlite3 "$scratch/unpacked.db"
"$root/usr/bin/feedlot_console" --plan --db "$scratch/unpacked.db" \
  --limits "$root/usr/share/tarvello/ration-limits.json" --stock "$root/usr/share/tarvello/stock-example.json" \
  >"$scratch/unpacked-plan.txt" || fail "--plan on the demo database from the unpacked data"
export PKG_CONFIG_PATH="$root/$lib/pkgconfig"
# shellcheck disable=SC2046
cc -std=c11 -o "$scratch/pc-host" "$source/tests/core/CHost_check.c" $(pkg-config --cflags --libs nolvaris_core)
LD_LIBRARY_PATH="$root/$lib" "$scratch/pc-host" >/dev/null || fail "host against the unpacked packages"
unset PKG_CONFIG_PATH

# Errors and warnings, lintian's default. The packages carry no overrides.
check_lintian() {
  if [ -z "$lintian_pid" ]; then
    echo "== lintian is missing (scripts/deps.sh installs it): not run"
    return
  fi
  echo "== lintian (at ${SECONDS} s)"
  local status=0 report
  wait "$lintian_pid" || status=$?
  lintian_pid=""
  report="$(grep -vx 'running with root privileges is not recommended!' "$scratch/lintian.txt")" || true
  if [ -n "$report" ] || [ $status -ne 0 ]; then
    echo "$report" >&2
    fail "lintian reports the above (status $status)"
  fi
  echo "lintian: nothing to report on ${#packages[@]} packages"
}

if [ "$(id -u)" -ne 0 ]; then
  check_lintian
  echo "package checks passed (not root: not installed)"
  exit 0
fi

echo "== installed (at ${SECONDS} s)"
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q ' installed$'; then
    echo "$p is installed on this machine already; the install is not tried"
    check_lintian
    echo "package checks passed (not installed)"
    exit 0
  fi
done
installed=yes
dpkg -i "${deb[@]}" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -i"; }
# The trigger ran: the loader knows both sonames.
for so in "libnolvaris_core.so.$core_major" "libnolvaris_exact.so.$exact_major"; do
  ldconfig -p | grep -F "$so " >/dev/null || fail "ldconfig does not list $so"
done
# The two C hosts through the installed CMake package, no paths given.
cmake -S "$source/tests/install/consumer" -B "$scratch/hosts" -DCMAKE_BUILD_TYPE=Release \
      -DHOST_SOURCE="$source/tests/core/CHost_check.c" \
      -DEXACT_HOST_SOURCE="$source/tests/core/CExactHost_check.c" >"$scratch/hosts.log" 2>&1 \
  || { cat "$scratch/hosts.log" >&2; fail "configuring the hosts against $dev"; }
cmake --build "$scratch/hosts" >>"$scratch/hosts.log" 2>&1 || { cat "$scratch/hosts.log" >&2; fail "building the hosts"; }
for host in c_host c_exact_host; do
  # /lib is /usr/lib on a merged-/usr system, and the loader may name either.
  ldd "$scratch/hosts/$host" | grep -E "=> (/usr)?/lib/$multiarch/libnolvaris_(core|exact)\.so\." >/dev/null \
    || fail "$host does not load the installed library"
  "$scratch/hosts/$host" >/dev/null || fail "$host against the installed packages"
done
# The README's demo: the database from /usr/share/tarvello, then a plan.
cat /usr/share/tarvello/schema.sql /usr/share/tarvello/demo.sql | sqlite3 "$scratch/demo.db"
feedlot_console --plan --db "$scratch/demo.db" >"$scratch/plan.txt" || fail "feedlot_console --plan on the demo database"
[ -s "$scratch/plan.txt" ] || fail "--plan printed nothing"

dpkg --purge "${packages[@]}" >/dev/null
installed=""
for p in "${packages[@]}"; do
  ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q ' installed$' || fail "$p still installed after the purge"
done
[ ! -e "/$lib/libnolvaris_core.so.$core_major" ] || fail "the purge left the core library"
check_lintian
echo "package checks passed (installed, used and purged)"
