# Helpers shared by every module's CMakeLists.txt.
#
#   fw_module(name SOURCES a.cpp ... [DEPS lib ...] [PROCESSES NAME ...] [HOST])
#       A static library named after its folder (host<folder> for the
#       stand-ins in HOST/<folder>/). Firmware modules build without exceptions and
#       RTTI; HOST marks stand-ins and test support, which may use both.
#       PROCESSES names the processes (PROCESS_ without its prefix) whose
#       state tables and init functions the module defines: they leave the
#       system's list of processes at their default row.
#   fw_placeholder(name SOURCES a.cpp ... [DEPS lib ...])
#       In <owner>/placeholder/: the library `name` (the owner folder's name)
#       while its owner is not built. It is compiled against the owner's
#       header in <owner>/ and gives callers the least they need. Callers
#       DEPS the owner's name; when the owner's own fw_module exists as well,
#       configuration fails: the owner's module replaces its placeholder.
#   fw_test(name SOURCES t.cpp ... [DEPS lib ...] [HOST] [SPLIT suite ...]
#           [TIMEOUT seconds] [SPIES])
#       A GoogleTest executable. It links the test-support library fixture,
#       whose main() starts every test from power-on firmware RAM; HOST marks
#       a stand-in's test, which has no firmware RAM and links only GoogleTest.
#       CTest runs each test suite in one process (named binary/suite), each
#       test of a SPLIT suite in its own, and binary/shuffled (label shuffle)
#       runs all suites but the SPLIT ones in one process, shuffled.
#       TIMEOUT (default 300) is per process: long walks on a loaded machine
#       need more. SPIES: the test's own definitions of functions and
#       variables of the libraries it links (call counters, recorders) take
#       the place of theirs.
#   fw_bench(name SOURCES b.cpp ... [DEPS lib ...])
#       A Google Benchmark executable, built only with FW_BENCH.
#   fw_program(name SOURCES ... [DEPS ...])
#       A program (the runner, developer tools).
#   FW_LIBRARY_DEBUG (cache variable, test build only)
#       The libraries' debug information: -g1 by default (functions and
#       lines: what the sanitizers' reports and a backtrace show), -g for a
#       debugger's types and variables: cmake --preset dev -DFW_LIBRARY_DEBUG=-g
#       (the tests' own sources always have -g).
#   fw_check_host_use()
#       After every module: firmware libraries link no stand-in but the
#       register bus and the processor (and start-up the machine), and a
#       test checks that firmware files include no other HOST header.

set(FW_FIRMWARE_FLAGS -fno-exceptions -fno-rtti)
# The test build optimises its libraries (firmware, stand-ins, test support)
# a little, which runs the tests about twice as fast under the sanitizers;
# the tests' own sources stay unoptimised, where optimising costs more
# compile time than it saves.
# They also carry less debug information (FW_LIBRARY_DEBUG, default -g1:
# functions and lines, which is what a sanitizer's report and a backtrace
# need); -DFW_LIBRARY_DEBUG=-g gives a debugger their types and variables.
set(FW_LIBRARY_FLAGS)
set(FW_LIBRARY_DEBUG -g1 CACHE STRING
    "Debug information of the test build's libraries: -g1 (functions, lines) or -g (all)")
if(FW_TESTS AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(FW_LIBRARY_FLAGS -O1 ${FW_LIBRARY_DEBUG})
endif()

# Tests that keep the processor busy take one of the run's `cpus`; the
# network's tests, which run a handset and a network in real time and mostly
# wait on the wall clock, take one of its `net` slots instead and run beside
# them (test.sh gives CTest JOBS of each in a resource file). Without a
# resource file CTest ignores the groups.
set(FW_TEST_CPU_GROUP cpus:1)
function(fw_cpu_test)
  set_tests_properties(${ARGN} PROPERTIES RESOURCE_GROUPS ${FW_TEST_CPU_GROUP})
endfunction()
function(fw_real_time_test)
  set_tests_properties(${ARGN} PROPERTIES RESOURCE_GROUPS net:1)
  set_property(TEST ${ARGN} APPEND PROPERTY LABELS realtime)
endfunction()

# The tests' costs in seconds, as measured (cmake/testcosts.txt, CTest's own
# cost format; tools/testcosts.sh writes it from a run). A new build tree
# starts with them, so CTest starts the longest tests first; each run then
# keeps its own measurements there.
set(FW_TEST_COSTS ${CMAKE_SOURCE_DIR}/cmake/testcosts.txt)
function(fw_seed_test_costs)
  set(costs ${CMAKE_BINARY_DIR}/Testing/Temporary/CTestCostData.txt)
  if(FW_TESTS AND NOT EXISTS ${costs})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/Testing/Temporary)
    file(COPY_FILE ${FW_TEST_COSTS} ${costs})
  endif()
endfunction()

#   fw_test_cost(out name default): whole seconds a test is known to take.
function(fw_test_cost out name default)
  get_property(loaded GLOBAL PROPERTY FW_TEST_COSTS_LOADED)
  if(NOT loaded)
    file(STRINGS ${FW_TEST_COSTS} lines REGEX "^[^ ]+ [0-9]+ [0-9.]+$")
    foreach(l ${lines})
      string(REGEX MATCH "^([^ ]+) [0-9]+ ([0-9]+)" m "${l}")
      set_property(GLOBAL PROPERTY FW_TEST_COST_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    endforeach()
    set_property(GLOBAL PROPERTY FW_TEST_COSTS_LOADED TRUE)
  endif()
  get_property(c GLOBAL PROPERTY FW_TEST_COST_${name})
  if(NOT c)
    set(c ${default})
  endif()
  set(${out} ${c} PARENT_SCOPE)
endfunction()

function(fw_add_modules)
  foreach(root ${ARGN})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${root})
      file(GLOB_RECURSE lists RELATIVE ${CMAKE_SOURCE_DIR}
           ${CMAKE_SOURCE_DIR}/${root}/CMakeLists.txt
           ${CMAKE_SOURCE_DIR}/${root}/*/CMakeLists.txt)
      list(SORT lists)
      foreach(l ${lists})
        get_filename_component(dir ${l} DIRECTORY)
        # test/ and fuzz/ folders are added by their module.
        if(NOT dir MATCHES "/(test|fuzz)$")
          add_subdirectory(${dir})
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

# The name a library in the current folder must carry.
function(fw_expected_name out host)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(host AND rel MATCHES "^HOST/[^/]+$")
    set(folder host${folder})
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

function(fw_library name kind)
  cmake_parse_arguments(A "HOST" "" "SOURCES;DEPS" ${ARGN})
  if(A_HOST)
    set_property(GLOBAL APPEND PROPERTY FW_HOST_LIBS ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY FW_FIRMWARE_LIBS ${name})
    set_property(GLOBAL APPEND PROPERTY FW_FIRMWARE_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(A_SOURCES)
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    target_compile_options(${name} PRIVATE ${FW_LIBRARY_FLAGS})
    if(NOT A_HOST)
      target_compile_options(${name} PRIVATE ${FW_FIRMWARE_FLAGS})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY FW_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY FW_FOLDER_${name} ${rel})
  set_property(GLOBAL PROPERTY FW_KIND_${name} ${kind})
  if(FW_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/test/CMakeLists.txt)
    add_subdirectory(test)
  endif()
  if((FW_FUZZ OR FW_FUZZ_REPLAY) AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/CMakeLists.txt)
    add_subdirectory(fuzz)
  endif()
endfunction()

function(fw_module name)
  cmake_parse_arguments(A "HOST" "" "SOURCES;DEPS;PROCESSES" ${ARGN})
  fw_expected_name(expected "${A_HOST}")
  if(NOT name STREQUAL expected)
    message(FATAL_ERROR "fw_module(${name}): a library carries its folder's name: ${expected}")
  endif()
  get_property(placeholder GLOBAL PROPERTY FW_FOLDER_${name})
  if(placeholder)
    message(FATAL_ERROR "fw_module(${name}): ${placeholder} stands in for it; "
                        "a built module replaces its placeholder: delete that folder")
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(p ${A_PROCESSES})
    set_property(GLOBAL APPEND PROPERTY FW_PROCESSES "${p}:${rel}:${name}")
  endforeach()
  set(host)
  if(A_HOST)
    set(host HOST)
  endif()
  fw_library(${name} module SOURCES ${A_SOURCES} DEPS ${A_DEPS} ${host})
endfunction()

function(fw_placeholder name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  get_filename_component(here ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  get_filename_component(owner_dir ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  get_filename_component(owner ${owner_dir} NAME)
  if(NOT here STREQUAL "placeholder" OR NOT name STREQUAL owner)
    message(FATAL_ERROR "fw_placeholder(${name}) sits in <owner>/placeholder/ and carries the owner's name")
  endif()
  if(TARGET ${name})
    get_property(real GLOBAL PROPERTY FW_FOLDER_${name})
    message(FATAL_ERROR "fw_placeholder(${name}): its owner is built in ${real}; "
                        "a built module replaces its placeholder: delete this folder")
  endif()
  fw_library(${name} placeholder SOURCES ${A_SOURCES} DEPS ${A_DEPS})
  if(A_SOURCES)
    target_include_directories(${name} PUBLIC ${owner_dir})
  else()
    # Only the owner's header: message layouts and constants.
    target_include_directories(${name} INTERFACE ${owner_dir})
  endif()
endfunction()

# Fails when the libraries' dependencies form a cycle: a library links what
# it calls, never what calls it.
function(fw_check_graph)
  get_property(libs GLOBAL PROPERTY FW_LIBRARIES)
  foreach(l ${libs})
    get_target_property(deps ${l} INTERFACE_LINK_LIBRARIES)
    set(out_${l})
    foreach(d ${deps})
      if(d IN_LIST libs)
        list(APPEND out_${l} ${d})
      endif()
    endforeach()
  endforeach()
  # Peel off libraries whose dependencies are all peeled; what stays is on a
  # cycle or above one.
  set(left ${libs})
  set(progress TRUE)
  while(progress AND left)
    set(progress FALSE)
    set(next)
    foreach(l ${left})
      set(blocked FALSE)
      foreach(d ${out_${l}})
        if(d IN_LIST left)
          set(blocked TRUE)
          break()
        endif()
      endforeach()
      if(blocked)
        list(APPEND next ${l})
      else()
        set(progress TRUE)
      endif()
    endforeach()
    set(left ${next})
  endwhile()
  if(left)
    # Walk from one of them until a library repeats: that is a cycle.
    list(GET left 0 at)
    set(path)
    while(NOT at IN_LIST path)
      list(APPEND path ${at})
      foreach(d ${out_${at}})
        if(d IN_LIST left)
          set(at ${d})
          break()
        endif()
      endforeach()
    endwhile()
    list(FIND path ${at} first)
    list(SUBLIST path ${first} -1 cycle)
    list(APPEND cycle ${at})
    list(JOIN cycle " -> " text)
    message(FATAL_ERROR "Library dependencies form a cycle: ${text}")
  endif()
endfunction()

function(fw_test name)
  if(NOT FW_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "HOST;SPIES" "TIMEOUT" "SOURCES;DEPS;SPLIT" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${name} ${A_SOURCES})
  if(A_HOST)
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  else()
    target_link_libraries(${name} PRIVATE ${A_DEPS} fixture)
  endif()
  if(A_SPIES)
    # The test's objects come first, so their definitions are the ones kept.
    target_link_options(${name} PRIVATE -Wl,--allow-multiple-definition)
  endif()
  # The list of tests is read from the binary once it is built.
  set(tests ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake)
  add_custom_command(OUTPUT ${tests}
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${name}> -D NAME=${name} -D OUT=${tests}
            -D DIR=${CMAKE_CURRENT_BINARY_DIR} -D TIMEOUT=${A_TIMEOUT} "-DSPLIT=${A_SPLIT}"
            -D GROUPS=${FW_TEST_CPU_GROUP}
            -P ${CMAKE_SOURCE_DIR}/cmake/fwtests.cmake
    DEPENDS ${name} ${CMAKE_SOURCE_DIR}/cmake/fwtests.cmake VERBATIM)
  add_custom_target(${name}_list ALL DEPENDS ${tests})
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include}
    "if(EXISTS \"${tests}\")\n  include(\"${tests}\")\nelse()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

function(fw_bench name)
  if(NOT FW_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  # The modules' static libraries call each other (screens, stores and the
  # messaging engine); the default linker of the release build reads them
  # in one order only.
  target_link_options(${name} PRIVATE -Wl,--start-group)
  # The test build only links them (a change that breaks one fails the
  # build); they are measured from the release build, so their programs
  # there carry no debug information.
  if(FW_TESTS)
    target_link_options(${name} PRIVATE -Wl,--strip-debug)
  endif()
endfunction()

function(fw_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
endfunction()

# What firmware may use of the host: the register bus (hostbus), the
# processor (hostcpu), the messaging engine's image decoder kit (hostcodecs,
# called directly by the codec interface) and, for start-up's processor-dependent part (library
# init), the machine that runs it (hostmachine).
set(FW_HOST_ALLOWED hostbus hostcpu hostcodecs)

function(fw_check_host_use)
  get_property(host_libs GLOBAL PROPERTY FW_HOST_LIBS)
  get_property(fw_libs GLOBAL PROPERTY FW_FIRMWARE_LIBS)
  foreach(lib ${fw_libs})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(deps ${lib} LINK_LIBRARIES)
    endif()
    foreach(dep ${deps})
      if(dep IN_LIST host_libs AND NOT dep IN_LIST FW_HOST_ALLOWED AND NOT (lib STREQUAL "init" AND dep STREQUAL "hostmachine"))
        message(FATAL_ERROR "firmware library ${lib} links the host library ${dep}")
      endif()
    endforeach()
  endforeach()
  if(FW_TESTS)
    get_property(dirs GLOBAL PROPERTY FW_FIRMWARE_DIRS)
    add_test(NAME firmware_host_includes
             COMMAND ${CMAKE_COMMAND} "-DDIRS=${dirs}" -DROOT=${CMAKE_SOURCE_DIR}
                     -P ${CMAKE_SOURCE_DIR}/cmake/checkhostincludes.cmake)
    fw_cpu_test(firmware_host_includes)
  endif()
endfunction()
