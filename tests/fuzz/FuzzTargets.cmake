# What each fuzz target is built from besides its *_fuzz.cpp, shared by the
# libFuzzer build (tests/fuzz/CMakeLists.txt) and the seed replay programs
# every test build makes (tests/fuzz/Replay.cmake).
function(tarvello_fuzz_parts stem sources_var libs_var)
  set(sources ${PROJECT_SOURCE_DIR}/core/nolvaris_core.cpp)
  set(libs "")
  if(stem STREQUAL "least_cost_exact_fuzz")
    # The exact solver's target carries its own unit, the LP layer it
    # compiles in, and Clp as well.
    list(APPEND sources ${PROJECT_SOURCE_DIR}/core/nolvaris_exact.cpp ${PROJECT_SOURCE_DIR}/lp/Model.cpp
         ${PROJECT_SOURCE_DIR}/lp/Solver.cpp ${PROJECT_SOURCE_DIR}/lp/DenseDual.cpp)
    list(APPEND libs PkgConfig::CLP)
  elseif(stem STREQUAL "ration_limits_fuzz")
    find_package(nlohmann_json 3 REQUIRED)
    set(sources ${PROJECT_SOURCE_DIR}/console/datafiles/RationLimits.cpp ${PROJECT_SOURCE_DIR}/console/datafiles/StrictJson.cpp
        ${PROJECT_SOURCE_DIR}/console/datafiles/DataFile.cpp
        ${PROJECT_SOURCE_DIR}/engines/feed/RationVocabulary.cpp)
    list(APPEND libs nlohmann_json::nlohmann_json)
  endif()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${libs_var} ${libs} PARENT_SCOPE)
endfunction()
