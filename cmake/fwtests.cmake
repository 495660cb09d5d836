# Registers the tests of one GoogleTest binary with CTest, run after the
# binary is built (cmake -P): one CTest test per test suite, so a suite's
# tests share a process; the suites in SPLIT run one test per process (long
# walks that CTest -j should spread). One more test, binary/shuffled (label
# shuffle), runs all the other suites in one process in shuffled order: a
# test that leans on what another left behind fails there.
# tools/shuffle/shuffle.py tries more orders and repeats.
#
#   -D EXE=binary -D NAME=prefix -D OUT=file.cmake -D DIR=working-dir
#   -D TIMEOUT=seconds -D "SPLIT=suite;suite" -D GROUPS=resource-groups

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${listing}")
endif()

# Skipped only when every test of the process was skipped: a failure or a
# pass after the list keeps the result.
set(skip "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]+\n)*$")

set(script "")
macro(fw_emit test labels)
  set(args ${ARGN})
  list(JOIN args "]=] [=[" args)
  string(APPEND script
    "add_test([=[${NAME}/${test}]=] \"${EXE}\" [=[${args}]=])\n"
    "set_tests_properties([=[${NAME}/${test}]=] PROPERTIES WORKING_DIRECTORY \"${DIR}\" "
    "TIMEOUT ${TIMEOUT} LABELS \"${labels}\" RESOURCE_GROUPS \"${GROUPS}\" "
    "SKIP_REGULAR_EXPRESSION [=[${skip}]=])\n")
endmacro()

# Only the names matter: drop the parameter comments (they may hold list
# separators).
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
string(REGEX REPLACE "[][;]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(shuffled FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite IN_LIST SPLIT)
      fw_emit("${suite}" "${NAME}" "--gtest_filter=${suite}.*")
      set(shuffled TRUE)
    endif()
  elseif(line MATCHES "^  ([^ ]+)" AND suite IN_LIST SPLIT)
    fw_emit("${suite}.${CMAKE_MATCH_1}" "${NAME}" "--gtest_filter=${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
# A fixed seed, so that a failure comes back.
if(shuffled)
  set(filter "")
  if(SPLIT)
    list(TRANSFORM SPLIT APPEND ".*")
    list(JOIN SPLIT ":" filter)
    set(filter "--gtest_filter=-${filter}")
  endif()
  fw_emit(shuffled "${NAME};shuffle" --gtest_shuffle --gtest_random_seed=1 ${filter})
endif()
file(WRITE "${OUT}" "${script}")
