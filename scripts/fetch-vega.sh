#!/usr/bin/env bash
# Fetches the pinned chart bundles (cmake/vega-bundles.txt) with npm into
# DEST (default .deps/vega), one folder per package and version holding the
# bundle and the package's LICENSE. Each package's tarball is checked
# against its pinned integrity hash before anything is taken from it. A
# package already in place is not fetched again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dest="${1:-$root/.deps/vega}"
command -v npm >/dev/null || { echo "fetch-vega: npm is missing; run scripts/deps.sh" >&2; exit 1; }
mkdir -p "$dest"

while read -r name version integrity bundle; do
  case "$name" in ''|'#'*) continue ;; esac
  target="$dest/$name-$version"
  [ -s "$target/$(basename "$bundle")" ] && [ -s "$target/LICENSE" ] && continue
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  echo "fetch-vega: $name@$version"
  (cd "$scratch" && npm pack --silent "$name@$version" >/dev/null)
  tarball="$scratch/$name-$version.tgz"
  actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
  if [ "$actual" != "$integrity" ]; then
    echo "fetch-vega: $name@$version: integrity $actual, pinned $integrity" >&2
    exit 1
  fi
  tar -xzf "$tarball" -C "$scratch" "package/$bundle" package/LICENSE
  mkdir -p "$target.part"
  cp "$scratch/package/$bundle" "$scratch/package/LICENSE" "$target.part/"
  rm -rf "$target" && mv "$target.part" "$target"
  rm -rf "$scratch"
  trap - EXIT
done < "$root/cmake/vega-bundles.txt"
