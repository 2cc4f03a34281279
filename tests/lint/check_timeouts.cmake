# Fails when a test of the build at BUILD_DIR has no TIMEOUT of its own: a test that hangs would
# then hold the whole run for ctest's default of 25 minutes. Reads the tests as ctest lists them.
# Run as: cmake -DCTEST=<ctest> -DBUILD_DIR=<build> -P check_timeouts.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${CTEST}" --show-only=json-v1 --test-dir "${BUILD_DIR}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests: ${errors}")
endif()
string(JSON count LENGTH "${listing}" tests)
if(count EQUAL 0)
  message(FATAL_ERROR "ctest lists no test in ${BUILD_DIR}")
endif()
math(EXPR last "${count} - 1")
set(untimed "")
foreach(i RANGE ${last})
  string(JSON name GET "${listing}" tests ${i} name)
  string(JSON properties ERROR_VARIABLE none GET "${listing}" tests ${i} properties)
  if(NOT properties MATCHES "\"name\" *: *\"TIMEOUT\"")
    list(APPEND untimed "${name}")
  endif()
endforeach()
if(untimed)
  list(JOIN untimed "\n  " shown)
  message(FATAL_ERROR "tests without a TIMEOUT:\n  ${shown}")
endif()
message(STATUS "${count} tests, each with a timeout")
