# Unit tests (test_<directory>), fuzz targets (fuzz_<name>) and native benchmarks (bench_<name>).

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# Adds a program that is built on demand, or as a member of the target `group`.
function(add_program group name)
  add_executable(${name} EXCLUDE_FROM_ALL ${ARGN})
  use_library(${name})
  add_dependencies(${group} ${name})
endfunction()

add_custom_target(unit_tests)
file(GLOB test_directories CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/tests/unit tests/unit/*)
foreach(directory ${test_directories})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS tests/unit/${directory}/*.cpp)
  if(sources)
    add_program(unit_tests test_${directory} ${sources})
    target_link_libraries(test_${directory} PRIVATE GTest::gmock_main)
    # Each test runs in a process of its own, since the world, the store and the seed are process-wide.
    gtest_discover_tests(test_${directory} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endforeach()

# Without libFuzzer a target only replays the files and folders named on its command line.
add_custom_target(fuzz_targets)
add_library(fuzz_replay OBJECT EXCLUDE_FROM_ALL tests/fuzz/driver/replay.cpp)
file(GLOB fuzz_sources CONFIGURE_DEPENDS tests/fuzz/*.cpp)
foreach(source ${fuzz_sources})
  cmake_path(GET source STEM name)
  add_program(fuzz_targets fuzz_${name} ${source})
  if(TARNWHISK_FUZZ)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(fuzz_${name} PRIVATE fuzz_replay)
  endif()
  # A target's seed corpus, where it has one, is replayed as a test (by libFuzzer too, with no new runs).
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
    set(replay_only $<$<BOOL:${TARNWHISK_FUZZ}>:-runs=0>)
    add_test(NAME fuzz_${name}_corpus COMMAND fuzz_${name} ${replay_only} ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  endif()
endforeach()

add_custom_target(benchmarks)
file(GLOB bench_sources CONFIGURE_DEPENDS bench/native/*.cpp)
foreach(source ${bench_sources})
  cmake_path(GET source STEM name)
  add_program(benchmarks bench_${name} ${source})
endforeach()
