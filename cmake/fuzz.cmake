# Fuzz targets: every parser of outside bytes has one, in a fuzz/ folder
# beside its module's test/ (added by fw_module when FW_FUZZ is on, that is
# in the fuzz preset: clang, libFuzzer, AddressSanitizer and UBSan).
#
#   fw_fuzz(name SOURCES f.cpp ... [DEPS lib ...] [CORPUS dir] [DICT file]
#           [INPUT_TIMEOUT seconds] [RUNS inputs] [REPLAY_RUNS inputs] [SPIES])
#       A libFuzzer executable. f.cpp defines LLVMFuzzerTestOneInput and
#       drives the module the way outside bytes reach it, each input from
#       the same starting state. CORPUS (default corpus/) holds the seeds:
#       real examples from the module's tests and every input that once
#       failed. DICT (default name.dict, when there is one) lists the
#       format's tokens.
#       CTest test fuzz.name (label fuzz): the corpus, then a bounded run
#       (FW_FUZZ_RUNS inputs or FW_FUZZ_SECONDS, whichever ends first, fixed
#       seed). A crash, a hang, a leak or a sanitizer report fails it and
#       prints the input as hex. A hang is an input that runs over
#       INPUT_TIMEOUT seconds (default 1; more for targets whose sound inputs
#       take longer, such as a whole flash format) in a long run
#       (tools/fuzz.sh name), and over ten times that in the CTest run, which
#       shares the machine with the whole suite. RUNS lowers the CTest
#       run's input count for a target with a known open fault that the
#       fixed seed reaches later (its input kept in known/ beside the
#       corpus). SPIES as for fw_test (a target built on a test fixture that
#       has them).

#
# In the test build (FW_FUZZ_REPLAY, the dev preset) the same target is built
# as a replay program instead (tools/fuzzkit/fuzzreplay.cpp as its main): the
# corpus, then FW_FUZZ_REPLAY_RUNS inputs made from it by deterministic
# mutations (RUNS or REPLAY_RUNS, when lower, cap that: REPLAY_RUNS for a
# target whose every input takes long under the test build). It runs as fuzz.name in the
# ordinary test run, so every target compiles and runs with the firmware's one
# build; libFuzzer's coverage-guided runs take the fuzz preset (tools/fuzz.sh).

set(FW_FUZZ_RUNS 20000 CACHE STRING "Inputs of a fuzz target's CTest run")
set(FW_FUZZ_SECONDS 5 CACHE STRING "Time limit of a fuzz target's CTest run")
set(FW_FUZZ_REPLAY_RUNS 1000 CACHE STRING "Mutated inputs of a replayed fuzz target's CTest run")

function(fw_fuzz name)
  if(NOT FW_FUZZ AND NOT FW_FUZZ_REPLAY)
    return()
  endif()
  cmake_parse_arguments(A "SPIES" "CORPUS;DICT;INPUT_TIMEOUT;RUNS;REPLAY_RUNS" "SOURCES;DEPS" ${ARGN})
  if(NOT A_INPUT_TIMEOUT)
    set(A_INPUT_TIMEOUT 1)
  endif()
  if(NOT A_RUNS)
    set(A_RUNS ${FW_FUZZ_RUNS})
  endif()
  if(NOT A_CORPUS)
    set(A_CORPUS corpus)
  endif()
  get_filename_component(corpus ${A_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "fuzz target ${name}: no seed corpus ${corpus}")
  endif()
  set(dict "")
  if(A_DICT)
    get_filename_component(dict ${A_DICT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  elseif(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.dict)
    set(dict ${CMAKE_CURRENT_SOURCE_DIR}/${name}.dict)
  endif()
  add_executable(${name} ${A_SOURCES})
  if(A_SPIES)
    target_link_options(${name} PRIVATE -Wl,--allow-multiple-definition)
  endif()
  if(NOT FW_FUZZ)
    target_link_libraries(${name} PRIVATE ${A_DEPS} fuzzkit)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:fuzzreplay>)
    set(runs ${FW_FUZZ_REPLAY_RUNS})
    foreach(cap ${A_RUNS} ${A_REPLAY_RUNS})
      if(cap LESS runs)
        set(runs ${cap})
      endif()
    endforeach()
    # Ten times a long run's time-out, as for the libFuzzer run below.
    math(EXPR replay_timeout "${A_INPUT_TIMEOUT} * 10")
    set(args -runs=${runs} -seed=1 -timeout=${replay_timeout})
    if(dict)
      list(APPEND args -dict=${dict})
    endif()
    add_test(NAME fuzz.${name} COMMAND ${name} ${corpus} ${args})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
    fw_cpu_test(fuzz.${name})
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} fuzzkit)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # Where tools/fuzz.sh finds the target's corpus and dictionary.
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/${name}.env
       CONTENT "bin=$<TARGET_FILE:${name}>\ncorpus=${corpus}\ndict=${dict}\ntimeout=${A_INPUT_TIMEOUT}\n")
  math(EXPR ci_timeout "${A_INPUT_TIMEOUT} * 10")
  add_test(NAME fuzz.${name}
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/fuzzrun.sh $<TARGET_FILE:${name}> ${corpus} "${dict}"
                   ${A_RUNS} ${FW_FUZZ_SECONDS} ${ci_timeout})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  fw_cpu_test(fuzz.${name})
endfunction()
