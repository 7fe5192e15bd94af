# Run after a GoogleTest program is linked (cmake -P): lists its test cases and writes a CTest
# file with one test per suite, or per part of a suite for a large one, instead of one per case.
# Each CTest test is one process; under the sanitizers the start and the leak check at the end of
# a process cost more than most test cases.
#   TEST_TARGET, TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_ENVIRONMENT (a list of NAME=value),
#   CASES_PER_TEST (the largest number of cases one CTest test runs), CTEST_FILE.
# Names: "<suite>.*" for a whole suite, "<suite>.*:<k>/<n>" for its k-th of n parts, so a regex
# on the suite's name (^([A-Za-z0-9_]+/)?Suite\.) picks them as it picks single cases. A failure
# names the failing case in the test's output (--gtest_brief=1 keeps only failures there).
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                TIMEOUT 120
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE listing_errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}\n${listing_errors}")
endif()

# Drop the "# TypeParam = ..." and "# GetParam() = ..." notes (they may hold any character),
# then read the suites ("Suite." at the line start) and their cases (indented).
string(REGEX REPLACE "[ \t]*#[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  +([^ ]+)$")
    if(suite STREQUAL "")
      continue()
    endif()
    list(APPEND cases_${suite_id} "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(LENGTH suites suite_id)
    list(APPEND suites "${suite}")
    set(cases_${suite_id} "")
  endif()
endforeach()

function(quote out value)
  set(${out} "[==[${value}]==]" PARENT_SCOPE)
endfunction()

set(properties "")
if(TEST_ENVIRONMENT)
  quote(q "${TEST_ENVIRONMENT}")
  set(properties " ENVIRONMENT ${q}")
endif()

set(script "# Written by cmake/GTestSuites.cmake from ${TEST_TARGET} --gtest_list_tests.\n")
set(names "")
set(suite_id 0)
foreach(suite IN LISTS suites)
  set(cases "")
  set(disabled "")
  foreach(c IN LISTS cases_${suite_id})
    if(suite MATCHES "(^|/)DISABLED_" OR c MATCHES "^DISABLED_")
      list(APPEND disabled "${c}")
    else()
      list(APPEND cases "${c}")
    endif()
  endforeach()
  math(EXPR suite_id "${suite_id} + 1")
  list(LENGTH cases count)
  if(count EQUAL 0)
    if(disabled)
      quote(name "${suite}.*")
      string(APPEND script "add_test(${name} \"${TEST_EXECUTABLE}\" [==[--gtest_filter=${suite}.*]==])\n"
                           "set_tests_properties(${name} PROPERTIES DISABLED TRUE)\n")
    endif()
    continue()
  endif()
  math(EXPR parts "(${count} + ${CASES_PER_TEST} - 1) / ${CASES_PER_TEST}")
  # Even parts: 13 cases with at most 12 a part make parts of 7 and 6.
  math(EXPR per_part "(${count} + ${parts} - 1) / ${parts}")
  set(first 0)
  foreach(part RANGE 1 ${parts})
    if(parts EQUAL 1)
      set(filter "${suite}.*")
      set(name "${suite}.*")
    else()
      set(filter "")
      math(EXPR last "${first} + ${per_part} - 1")
      if(last GREATER_EQUAL count)
        math(EXPR last "${count} - 1")
      endif()
      foreach(i RANGE ${first} ${last})
        list(GET cases ${i} c)
        if(filter STREQUAL "")
          set(filter "${suite}.${c}")
        else()
          string(APPEND filter ":${suite}.${c}")
        endif()
      endforeach()
      math(EXPR first "${last} + 1")
      set(name "${suite}.*:${part}/${parts}")
    endif()
    # A part's time limit grows with its number of cases. It only ends a hung process: a loaded
    # two-core machine runs the sanitized client under a display server many times slower than an
    # idle one (a screenshot case waits up to minutes for its pictures there).
    list(LENGTH cases part_cases)
    if(NOT parts EQUAL 1)
      set(part_cases ${per_part})
    endif()
    math(EXPR timeout "300 + 90 * ${part_cases}")
    # The suites that run the client under a display server are the longest by far; CTest starts
    # tests of a higher cost first, so they do not begin near the end of a run and make its tail.
    set(cost "")
    if(suite MATCHES "Xvfb$")
      set(cost " COST 1000")
    endif()
    quote(qname "${name}")
    quote(qfilter "--gtest_filter=${filter}")
    string(APPEND script
      "add_test(${qname} \"${TEST_EXECUTABLE}\" ${qfilter} --gtest_brief=1)\n"
      "set_tests_properties(${qname} PROPERTIES WORKING_DIRECTORY \"${TEST_WORKING_DIR}\""
      " TIMEOUT ${timeout}${cost}${properties})\n")
  endforeach()
endforeach()

file(WRITE "${CTEST_FILE}" "${script}")
