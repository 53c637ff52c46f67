# Each fuzz target as a plain program (any compiler, no libFuzzer) that runs
# every committed seed in tests/fuzz/corpus/<target>/ once: a test per
# target, so every build, the sanitizer build included, replays them.
include(${CMAKE_CURRENT_LIST_DIR}/FuzzTargets.cmake)

# FuzzedDataProvider.h is a header of clang's (libclang-common-*-dev, which
# scripts/deps.sh installs with clang); the replay needs only the header.
file(GLOB TARVELLO_FDP_CANDIDATES /usr/lib/llvm-*/lib/clang/*/include/fuzzer/FuzzedDataProvider.h)
find_path(TARVELLO_FDP_INCLUDE fuzzer/FuzzedDataProvider.h)
if(NOT TARVELLO_FDP_INCLUDE AND TARVELLO_FDP_CANDIDATES)
  list(SORT TARVELLO_FDP_CANDIDATES)
  list(GET TARVELLO_FDP_CANDIDATES -1 newest)
  get_filename_component(newest ${newest} DIRECTORY)
  get_filename_component(TARVELLO_FDP_INCLUDE ${newest} DIRECTORY)
endif()

set(fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
if(NOT TARVELLO_FDP_INCLUDE)
  # Said loudly, as a failing test, rather than silently skipped.
  add_test(NAME fuzz_replay_unavailable COMMAND ${CMAKE_COMMAND} -E echo
           "fuzzer/FuzzedDataProvider.h not found: run scripts/deps.sh")
  set_tests_properties(fuzz_replay_unavailable PROPERTIES WILL_FAIL ON)
  return()
endif()

# Only that header: clang's other headers there (stddef.h) would shadow the
# compiler's own.
configure_file(${TARVELLO_FDP_INCLUDE}/fuzzer/FuzzedDataProvider.h
               ${CMAKE_CURRENT_BINARY_DIR}/fuzz-replay-include/fuzzer/FuzzedDataProvider.h COPYONLY)

# The driver is compiled once for all of them; the project modules a target
# takes are the build's own objects, linked in, not compiled again.
add_library(tarvello_fuzz_replay_main OBJECT ${fuzz_dir}/ReplayMain.cpp)
file(GLOB replay_sources CONFIGURE_DEPENDS ${fuzz_dir}/*_fuzz.cpp)
foreach(source IN LISTS replay_sources)
  get_filename_component(stem ${source} NAME_WE)
  tarvello_fuzz_parts(${stem} modules parts libs)
  set(target ${stem}_replay)
  add_executable(${target} ${source} ${parts})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_include_directories(${target} SYSTEM PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/fuzz-replay-include)
  target_link_libraries(${target} PRIVATE tarvello_fuzz_replay_main ${modules} ${libs})
  add_test(NAME fuzz_replay_${stem} COMMAND ${target} ${fuzz_dir}/corpus/${stem})
endforeach()

# The replay finds a planted crashing seed: a target that traps on one input,
# replayed over a folder holding it, must fail and name the seed.
add_executable(planted_fault_replay ${fuzz_dir}/replay/planted_fault_target.cpp)
target_include_directories(planted_fault_replay PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(planted_fault_replay PRIVATE tarvello_fuzz_replay_main)
add_test(NAME fuzz_replay_finds_a_planted_crash
         COMMAND ${fuzz_dir}/replay/planted_fault_test.sh $<TARGET_FILE:planted_fault_replay>)
