# Helpers that keep each folder's CMakeLists short: sources are found by glob,
# so adding a file to a folder needs no edit here.

# Sources of DIR (recursively), without tests/ and testkit/ folders.
function(quendle_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.h)
  list(FILTER all EXCLUDE REGEX "/(tests|testkit)/")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# A static library from the folder's sources.
#   quendle_library(NAME [DIR dir] [LIBS ...])
function(quendle_library name)
  cmake_parse_arguments(A "" "DIR" "LIBS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  quendle_sources(srcs ${A_DIR})
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# The test kit of a folder: DIR/testkit/*.cpp and *.h, helpers the tests of this folder and of the
# folders above it share; a library of its own (an interface library when it is headers only).
#   quendle_testkit(NAME [DIR dir] LIBS ...)
function(quendle_testkit name)
  cmake_parse_arguments(A "" "DIR" "LIBS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE cpps CONFIGURE_DEPENDS ${A_DIR}/testkit/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${A_DIR}/testkit/*.h)
  if(cpps)
    add_library(${name} STATIC ${cpps} ${headers})
    target_link_libraries(${name} PUBLIC ${A_LIBS} GTest::gtest quendle_source_path)
  else()
    add_library(${name} INTERFACE ${headers})
    target_link_libraries(${name} INTERFACE ${A_LIBS} GTest::gtest)
  endif()
endfunction()

# A test executable from DIR/tests/*.cpp, registered with CTest under the label engine, platform or
# program.
#   quendle_tests(NAME DIR dir LIBS ... [QT])
# QT: the tests get a main that creates a QApplication on the offscreen platform.
# The tests find the source and build trees through testsupport/SourcePath.h.
function(quendle_tests name)
  cmake_parse_arguments(A "QT" "DIR" "LIBS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/tests/*.cpp ${A_DIR}/tests/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  if(TARGET quendle_source_path)
    target_link_libraries(${name} PRIVATE quendle_source_path)
  endif()
  if(A_QT)
    target_link_libraries(${name} PRIVATE ${A_LIBS} quendle_test_main GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  # A label says whose tests they are: the engines' (no Qt), the platform's, or the program's.
  file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${A_DIR})
  if(where MATCHES "^(strcmp|edits_engine|logic_engine)(/|$)")
    set(label engine)
  elseif(where MATCHES "^platform(/|$)")
    set(label platform)
  else()
    set(label program)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600 LABELS ${label})
  # tests_<label> builds the test programs of one label, and what they link.
  if(NOT TARGET tests_${label})
    add_custom_target(tests_${label})
  endif()
  add_dependencies(tests_${label} ${name})
endfunction()

# A test's command that runs a benchmark program and passes only on its exit status and output
# together (cmake/RunBenchmark.cmake):
#   add_test(NAME ... COMMAND ${QUENDLE_RUN_BENCHMARK} STATUS [REQUIRE regex]... [REFUSE regex]... -- PROGRAM [ARG]...)
set(QUENDLE_RUN_BENCHMARK ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_LIST_DIR}/RunBenchmark.cmake)

# A Google Benchmark executable, also run briefly by CTest so that CI builds and runs it; as a test
# it builds small data sets (QUENDLE_BENCH_SMALL, testsupport/BenchSize.h). A benchmark whose check
# of its result calls SkipWithError fails its test: the library's plain main still exits with 0, so
# the test also fails on the library's console text for it.
#   quendle_benchmark(NAME SOURCES ... LIBS ... [QT] [NO_TEST])
# QT: the benchmark gets a main that creates a QCoreApplication first (and exits with 1 after an
# error).
# NO_TEST: the program only, for a caller that adds its tests and judges their runs itself (with
# QUENDLE_RUN_BENCHMARK).
function(quendle_benchmark name)
  cmake_parse_arguments(A "QT;NO_TEST" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(TARGET quendle_source_path)
    target_link_libraries(${name} PRIVATE quendle_source_path)
  endif()
  if(A_QT)
    target_link_libraries(${name} PRIVATE ${A_LIBS} quendle_bench_main benchmark::benchmark)
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  endif()
  if(A_NO_TEST)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.01)
  set_tests_properties(${name} PROPERTIES LABELS bench ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUENDLE_BENCH_SMALL=1"
                       FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt.
function(quendle_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(d ${child} DIRECTORY)
    add_subdirectory(${d})
  endforeach()
endfunction()
