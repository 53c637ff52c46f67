#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need
# that this machine lacks, then the pinned chart bundles from npm.
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-dev sqlite3 libsqlite3-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          pkgconf coinor-libclp-dev nlohmann-json3-dev faketime dpkg-dev lintian)
# The HTML reports: npm fetches the pinned chart bundles, chromium runs the
# browser tests. An npm that came with another Node.js install serves as
# well; Debian's npm would conflict with it.
packages+=(openssl chromium)
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

"$(dirname "$0")/fetch-vega.sh"
