# What each fuzz target is built from besides its *_fuzz.cpp, shared by the
# libFuzzer build (tests/fuzz/CMakeLists.txt) and the seed replay programs
# every test build makes (tests/fuzz/Replay.cmake).
function(tarvello_fuzz_parts stem sources_var libs_var)
  set(sources ${NOLVARIS_CORE_SOURCES})
  set(libs "")
  if(stem STREQUAL "least_cost_exact_fuzz")
    # The exact solver's target carries its own units, the LP layer it
    # compiles in, and Clp as well.
    list(APPEND sources ${NOLVARIS_EXACT_SOURCES} ${TARVELLO_LP_SOURCES})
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
