#!/usr/bin/env bash
# Makes the Debian packages from a built tree into OUTPUT_DIR, one cpack run
# per package (each run has one version; see cmake/Packaging.cmake), all at
# once. Prints the packages' paths.
#   make-packages.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build="$(realpath "$1")"
mkdir -p "$2"
out="$(realpath "$2")"
config="$build/CPackConfig.cmake"
[ -f "$config" ] || { echo "make-packages: $build is not a configured build tree" >&2; exit 1; }

# The components, as CPackConfig.cmake lists them.
components="$(sed -nE 's/^set\(CPACK_COMPONENTS_ALL "(.*)"\)$/\1/p' "$config" | tr ';' ' ')"
[ -n "$components" ] || { echo "make-packages: no components in $config" >&2; exit 1; }
# The runs are independent: each stages into a folder of its own, side by side.
pids=()
for component in $components; do
  cpack --config "$config" -B "$out/cpack-$component" -D CPACK_COMPONENTS_ALL="$component" \
        >"$out/cpack-$component.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for component in $components; do
  log="$out/cpack-$component.log"
  deb="$(sed -nE 's/^CPack: - package: (.*\.deb) generated\.$/\1/p' "$log")"
  if [ -z "$deb" ] || [ $status -ne 0 ]; then
    cat "$log" >&2
    status=1
    continue
  fi
  mv "$deb" "$out/"
  echo "$out/${deb##*/}"
  rm -rf "$out/cpack-$component" "$log"
done
exit $status
