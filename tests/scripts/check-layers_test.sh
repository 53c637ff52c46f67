#!/usr/bin/env bash
# The include-layer check on small trees: a clean tree passes, and each kind
# of wrong include fails it. Usage: check-layers_test.sh PATH-TO-CHECK
set -uo pipefail
check="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
failures=0

make_tree() {
  rm -rf "$tree"/*
  mkdir -p "$tree"/lp "$tree"/engines "$tree"/database "$tree"/console "$tree"/core "$tree"/tests/core \
           "$tree"/tests/support
  printf '#include "lp/Model.h"\n' >"$tree/lp/Model.cpp"
  printf '#include "lp/Solver.h"\n' >"$tree/core/nolvaris_exact.cpp"
  printf '#include "engines/A.h"\n#include <vector>\n' >"$tree/engines/A.cpp"
  printf '#include "engines/A.h"\n#include "database/D.h"\n' >"$tree/database/D.cpp"
  printf '#include "database/D.h"\n#include "console/C.h"\n' >"$tree/console/C.cpp"
  printf '#include "core/nolvaris_core.h"\n' >"$tree/core/nolvaris_core.cpp"
  printf '#include "tests/core/LoadedCore.h"\n' >"$tree/tests/core/T_test.cpp"
}

expect() {
  local want="$1" what="$2"
  "$check" "$tree" >/dev/null
  local got=$?
  if { [ "$want" = pass ] && [ $got -ne 0 ]; } || { [ "$want" = fail ] && [ $got -eq 0 ]; }; then
    echo "FAILED: $what should $want"
    failures=$((failures + 1))
  fi
}

make_tree
expect pass "a clean tree"

cases=(
  "engines/B.cpp|#include \"database/DatabaseManager.h\"|an engine including the database"
  "engines/B.h|  #  include \"console/Modules.h\"|an engine header including the console"
  "database/E.cpp|#include \"console/Modules.h\"|a database unit including the console"
  "core/x.cpp|#include \"engines/Rounding.h\"|the core including an engine"
  "tests/core/U_test.cpp|#include \"database/DatabaseManager.h\"|a core test including the database"
  "lp/M.cpp|#include \"engines/NutritionEngine.h\"|the LP layer including an engine"
  "tests/support/ReferenceSimplex.cpp|#include \"lp/Model.h\"|the independent checker including the LP layer"
  "database/F.cpp|#include \"lp/Solver.h\"|the database including the LP layer"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line what <<<"$c"
  make_tree
  printf '%s\n' "$line" >"$tree/$file"
  expect fail "$what"
done

if [ $failures -eq 0 ]; then echo "include-layer check: every case behaved"; fi
exit $failures
