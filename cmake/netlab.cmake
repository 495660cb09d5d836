# Tests against the GSM network on loopback (tools/netlab). Each network, cs or
# gprs, is a CTest fixture (netlab_cs, netlab_gprs): a set-up test starts it in
# a namespace of its own, a clean-up test stops it. Its tests run inside that
# namespace with NETLAB_* in their environment; all carry the label `network`
# and report skipped (77) where the machine cannot run the network.
#
#   fw_network_test(name COMMAND cmd ... [NETWORK cs|gprs] [TIMEOUT s] [REGISTERS] [FRESH])
#       A command run inside the network. FRESH: the network is started again
#       just before (run --fresh), for a test that needs a new cell's frame
#       numbers whenever its turn comes. REGISTERS: the test registers the
#       built-in card's subscriber 001010000000001 (and may call 1002), which
#       one network serves to one test at a time: it takes one of the shared
#       CS networks (FW_NETLAB_SHARED, the one with the least expected
#       seconds so far, a test's from cmake/testcosts.txt, else 20) and holds
#       that network's subscriber lock, so these tests run side by side, one
#       per network.
#   fw_network_gtest(name SOURCES t.cpp ... [DEPS lib ...] [NETWORK cs|gprs] [TIMEOUT s])
#       A GoogleTest executable run inside the network, as one test of that name.
#   fw_netlab_network(name MODE cs|gprs [SET element:node:line ...])
#       A network of that name (fixture netlab_<name>), with configuration
#       lines added (netlab.py start --set); tests that change or stop
#       elements run on one of their own and name it as NETWORK.

find_program(FW_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(FW_PYTHON NAMES python3 REQUIRED)
set(FW_NETLAB_TOOL ${CMAKE_SOURCE_DIR}/tools/netlab/netlab.py)
set(FW_NETLAB_DIR ${CMAKE_BINARY_DIR}/netlab)
set(FW_NETLAB_SKIP 77)
# The CS networks that share out the tests registering subscriber 1001, one
# test at a time on each: three on every machine, since those tests wait on
# the wall clock (a network's BTS takes about a tenth of a core), and on one
# network alone they would queue for about half an hour.
set(FW_NETLAB_SHARED cs cs_b cs_c)

function(fw_netlab_network name)
  if(NOT FW_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "MODE" "SET" ${ARGN})
  set(dir ${FW_NETLAB_DIR}/${name})
  set(settings)
  foreach(s IN LISTS A_SET)
    list(APPEND settings --set ${s})
  endforeach()
  add_test(NAME netlab.${name}.start
           COMMAND ${FW_PYTHON} ${FW_NETLAB_TOOL} start --dir ${dir} --mode ${A_MODE}
                   --shim $<TARGET_FILE:netlab_sctpshim> ${settings})
  add_test(NAME netlab.${name}.stop
           COMMAND ${FW_PYTHON} ${FW_NETLAB_TOOL} stop --dir ${dir} --tidy)
  set_tests_properties(netlab.${name}.start PROPERTIES FIXTURES_SETUP netlab_${name} TIMEOUT 120)
  set_tests_properties(netlab.${name}.stop PROPERTIES FIXTURES_CLEANUP netlab_${name} TIMEOUT 60)
  set_tests_properties(netlab.${name}.start netlab.${name}.stop PROPERTIES
    LABELS network SKIP_RETURN_CODE ${FW_NETLAB_SKIP})
endfunction()

function(fw_network_test name)
  if(NOT FW_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "REGISTERS;FRESH" "NETWORK;TIMEOUT" "COMMAND" ${ARGN})
  if(A_REGISTERS)
    if(A_NETWORK)
      message(FATAL_ERROR "fw_network_test(${name}): REGISTERS chooses the network itself")
    endif()
    fw_test_cost(cost ${name} 20)
    fw_netlab_shared_network(A_NETWORK ${cost})
  endif()
  if(NOT A_NETWORK)
    set(A_NETWORK cs)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 60)
  endif()
  set(fresh)
  if(A_FRESH)
    set(fresh --fresh)
  endif()
  add_test(NAME ${name}
           COMMAND ${FW_PYTHON} ${FW_NETLAB_TOOL} run --dir ${FW_NETLAB_DIR}/${A_NETWORK} --name ${name} ${fresh}
                   -- ${A_COMMAND})
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED netlab_${A_NETWORK} LABELS network TIMEOUT ${A_TIMEOUT}
    SKIP_RETURN_CODE ${FW_NETLAB_SKIP})
  fw_real_time_test(${name})
  if(A_REGISTERS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK netlab_${A_NETWORK}_imsi1)
  endif()
endfunction()

# The shared network with the least expected seconds so far, charged `cost`.
function(fw_netlab_shared_network out cost)
  set(best "")
  foreach(n ${FW_NETLAB_SHARED})
    get_property(load GLOBAL PROPERTY FW_NETLAB_LOAD_${n})
    if(NOT load)
      set(load 0)
    endif()
    if(best STREQUAL "" OR load LESS best_load)
      set(best ${n})
      set(best_load ${load})
    endif()
  endforeach()
  math(EXPR best_load "${best_load} + ${cost}")
  set_property(GLOBAL PROPERTY FW_NETLAB_LOAD_${best} ${best_load})
  set(${out} ${best} PARENT_SCOPE)
endfunction()

function(fw_network_gtest name)
  if(NOT FW_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "NETWORK;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(extra)
  if(A_NETWORK)
    list(APPEND extra NETWORK ${A_NETWORK})
  endif()
  if(A_TIMEOUT)
    list(APPEND extra TIMEOUT ${A_TIMEOUT})
  endif()
  fw_network_test(${name} ${extra} COMMAND $<TARGET_FILE:${name}>)
endfunction()
