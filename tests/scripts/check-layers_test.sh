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
  mkdir -p "$tree"/lp "$tree"/engines/feed "$tree"/engines/herd "$tree"/database "$tree"/core "$tree"/tests/core \
           "$tree"/tests/support "$tree"/console/app "$tree"/console/report "$tree"/console/datafiles \
           "$tree"/console/html "$tree"/console/formulate "$tree"/console/requirement
  printf '#include "lp/Model.h"\n' >"$tree/lp/Model.cpp"
  printf '#include "lp/Solver.h"\n' >"$tree/core/nolvaris_exact.cpp"
  printf '#include "engines/A.h"\n#include <vector>\n' >"$tree/engines/A.cpp"
  printf '#include "engines/A.h"\n#include "database/D.h"\n' >"$tree/database/D.cpp"
  printf '#include "database/D.h"\n#include "console/C.h"\n' >"$tree/console/C.cpp"
  printf '#include "core/nolvaris_core.h"\n' >"$tree/core/nolvaris_core.cpp"
  printf '#include "tests/core/LoadedCore.h"\n' >"$tree/tests/core/T_test.cpp"
  # The console's rooms, each using what it may.
  printf '#include "console/Modes.h"\n#include "console/plan/PlanMode.h"\n' >"$tree/console/main.cpp"
  printf '#include "console/app/A.h"\n#include "database/D.h"\n#include "engines/A.h"\n' >"$tree/console/app/A.cpp"
  printf '#include "console/app/A.h"\n#include "console/report/Modules.h"\n' >"$tree/console/report/M.cpp"
  printf '#include "console/datafiles/D.h"\n#include "engines/A.h"\n' >"$tree/console/datafiles/D.cpp"
  printf '#include "console/html/H.h"\n#include "engines/A.h"\n' >"$tree/console/html/H.cpp"
  printf '#include "console/formulate/F.h"\n#include "console/app/A.h"\n#include "console/datafiles/D.h"\n#include "console/html/H.h"\n#include "database/D.h"\n' \
    >"$tree/console/formulate/F.cpp"
  printf '#include "engines/feed/N.h"\n' >"$tree/engines/feed/N.cpp"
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
  "console/report/N.cpp|#include \"console/formulate/FormulateMode.h\"|a frozen report module including a mode"
  "console/app/B.cpp|#include \"console/plan/PlanMode.h\"|the command line including a mode"
  "console/requirement/R.cpp|#include \"console/formulate/FormulateOptions.h\"|a mode including another mode"
  "console/formulate/G.cpp|#include \"console/report/Modules.h\"|a mode including the frozen report modules"
  "console/datafiles/E.cpp|#include \"console/app/CommandLine.h\"|a data file reader including the command line"
  "console/html/I.cpp|#include \"database/DatabaseManager.h\"|a chart section including the database"
  "engines/feed/M.cpp|#include \"engines/herd/OperationalCostEngine.h\"|the feed family including another family"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line what <<<"$c"
  make_tree
  printf '%s\n' "$line" >"$tree/$file"
  expect fail "$what"
done

if [ $failures -eq 0 ]; then echo "include-layer check: every case behaved"; fi
exit $failures
