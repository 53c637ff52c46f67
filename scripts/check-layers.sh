#!/usr/bin/env bash
# Fails when a source includes a project header from a folder its layer may
# not use. Includes are written from the project root ("engines/X.h"), so
# the first path component names the folder. Usage: check-layers.sh [ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

# folder: the folders its sources may include from (besides system headers).
# The longest matching folder applies.
rules=(
  "lp: lp"
  "engines: engines lp"
  "engines/common: engines/common"
  "engines/feed: engines/feed engines/common"
  "engines/herd: engines/herd engines/common"
  "engines/growth: engines/growth engines/feed engines/common"
  "engines/formulation: engines/formulation engines/feed engines/common lp"
  "engines/planning: engines lp"
  "database: database engines"
  "console: console database engines"
  "console/app: console/app database engines"
  "console/report: console/report console/app database engines"
  "console/datafiles: console/datafiles engines"
  "console/html: console/html console/app engines"
  "console/formulate: console/formulate console/app console/datafiles console/html database engines"
  "console/requirement: console/requirement console/app console/datafiles console/html database engines"
  "console/plan: console/plan console/app console/datafiles console/html database engines"
  "core: core lp"
  "tests/support/TestSupport: tests/support/TestSupport"
  "tests/support/ReferenceSimplex: tests/support/ReferenceSimplex"
  "tests/support/LargeCatalogue: engines"
  "tests/support/EngineSupport: tests/support/TestSupport tests/support/EngineSupport tests/support/ReferenceSimplex engines"
  "tests/support/DatabaseSupport: tests/support/TestSupport tests/support/DatabaseSupport database engines"
  "tests/support/FaultVfs: tests/support/FaultVfs"
  "tests/support/Processes: tests/support/TestSupport tests/support/Processes"
  "tests/support/ConsoleSupport: tests/support console database engines"
  "tests/lp: lp tests/support/TestSupport tests/support/ReferenceSimplex"
  "tests/support/Browser: tests/support/TestSupport tests/support/Browser"
  "tests/engines: engines tests/support/TestSupport tests/support/EngineSupport tests/support/ReferenceSimplex tests/support/LargeCatalogue"
  "tests/database: database engines tests/support/TestSupport tests/support/EngineSupport tests/support/DatabaseSupport tests/support/FaultVfs tests/support/Processes"
  "tests/console: console database engines tests/support"
  "tests/core: core tests/core tests/support/TestSupport"
  "tests/fuzz: core console engines tests/fuzz"
)

allowed_for() {
  local file="$1" best="" best_allowed=""
  for rule in "${rules[@]}"; do
    local folder="${rule%%:*}"
    case "$file" in
      "$folder"/*|"$folder".*)
        if [ ${#folder} -gt ${#best} ]; then best="$folder"; best_allowed="${rule#*: }"; fi ;;
    esac
  done
  [ -n "$best" ] && echo "$best_allowed"
  return 0
}

status=0
cd "$root"
while IFS= read -r file; do
  allowed="$(allowed_for "$file")"
  [ -n "$allowed" ] || continue
  while IFS= read -r line; do
    number="${line%%:*}"
    included="$(sed -E 's/^[^"]*"([^"]+)".*/\1/' <<<"${line#*:}")"
    # Only paths from the project root name a layer; "x.h" next to a file is
    # its own folder's.
    case "$included" in */*) ;; *) continue ;; esac
    ok=0
    for prefix in $allowed; do
      case "$included" in "$prefix"/*|"$prefix".*) ok=1 ;; esac
    done
    if [ $ok -eq 0 ]; then
      echo "$file:$number: includes \"$included\", outside what its layer may use ($allowed)"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find lp engines database console core tests -type f \
           \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) 2>/dev/null | sort)
exit $status
