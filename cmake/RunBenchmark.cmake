cmake_minimum_required(VERSION 3.25)
# Runs a benchmark program and judges the run by its exit status and its output together. CTest
# cannot: with a PASS_REGULAR_EXPRESSION it ignores the exit status, and WILL_FAIL takes any failure
# (a program that cannot even be loaded) for the one expected.
#   cmake -P RunBenchmark.cmake STATUS [REQUIRE regex]... [REFUSE regex]... -- PROGRAM [ARG]...
# Passes only when PROGRAM exits with exactly STATUS, its output (standard output and error
# together) matches every REQUIRE pattern and none of the REFUSE patterns. Each pattern is one
# argument of its own: CMake's lists do not split at a ';' after a '['.

set(status "")
set(REQUIRE "") # the argument numbers of the patterns
set(REFUSE "")
set(command "")
set(state options)
set(i 0)
while(i LESS CMAKE_ARGC AND NOT CMAKE_ARGV${i} STREQUAL "-P")
  math(EXPR i "${i} + 1")
endwhile()
math(EXPR i "${i} + 2") # past -P and the script
while(i LESS CMAKE_ARGC)
  set(arg "${CMAKE_ARGV${i}}")
  if(state STREQUAL "command")
    list(APPEND command "${arg}")
  elseif(state STREQUAL "REQUIRE" OR state STREQUAL "REFUSE")
    list(APPEND ${state} ${i})
    set(state options)
  elseif(arg STREQUAL "--")
    set(state command)
  elseif(arg STREQUAL "REQUIRE" OR arg STREQUAL "REFUSE")
    set(state "${arg}")
  elseif(status STREQUAL "" AND arg MATCHES "^[0-9]+$")
    set(status "${arg}")
  else()
    message(FATAL_ERROR "RunBenchmark.cmake: unexpected argument '${arg}'")
  endif()
  math(EXPR i "${i} + 1")
endwhile()
if(status STREQUAL "" OR NOT state STREQUAL "command" OR command STREQUAL "")
  message(FATAL_ERROR "usage: cmake -P RunBenchmark.cmake STATUS [REQUIRE regex]... [REFUSE regex]... -- PROGRAM [ARG]...")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
# The output as the program gave it, for the test's log.
message("${output}")

set(faults "")
if(NOT result STREQUAL status)
  list(APPEND faults "the program ended with '${result}', not with ${status}")
endif()
foreach(n IN LISTS REQUIRE)
  if(NOT output MATCHES "${CMAKE_ARGV${n}}")
    list(APPEND faults "the output lacks '${CMAKE_ARGV${n}}'")
  endif()
endforeach()
foreach(n IN LISTS REFUSE)
  if(output MATCHES "${CMAKE_ARGV${n}}")
    list(APPEND faults "the output holds '${CMAKE_ARGV${n}}'")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The run does not hold:\n  ${text}")
endif()
