#!/usr/bin/env bash
# The replay driver on a folder of harmless seeds passes; with a crashing
# seed planted among them it fails and names that seed.
set -uo pipefail
replay="$1"
seeds="$(mktemp -d)"
trap 'rm -rf "$seeds"' EXIT
printf 'harmless' >"$seeds/a"
: >"$seeds/b"
if ! "$replay" "$seeds" >/dev/null 2>&1; then
  echo "harmless seeds failed"; exit 1
fi
printf 'PLANTED fault' >"$seeds/c"
if "$replay" "$seeds" >/dev/null 2>"$seeds.err"; then
  echo "the planted crash went unnoticed"; rm -f "$seeds.err"; exit 1
fi
if ! grep -q "replay: crashed on seed $seeds/c" "$seeds.err"; then
  echo "the crash did not name its seed:"; cat "$seeds.err"; rm -f "$seeds.err"; exit 1
fi
rm -f "$seeds.err"
echo "planted crash found and named"
