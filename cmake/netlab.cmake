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
#   fw_netlab_lanes()
#       After every module: the networks' start and stop tests, at most
#       FW_NETLAB_LANES networks up at once.

find_program(FW_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(FW_PYTHON NAMES python3 REQUIRED)
cmake_host_system_information(RESULT FW_HOST_CORES QUERY NUMBER_OF_LOGICAL_CORES)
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
  set(settings)
  foreach(s IN LISTS A_SET)
    list(APPEND settings --set ${s})
  endforeach()
  # Its start and stop tests are made at the end (fw_netlab_lanes), when
  # every test that runs on it is known.
  set_property(GLOBAL APPEND PROPERTY FW_NETLAB_NETWORKS ${name})
  set_property(GLOBAL PROPERTY FW_NETLAB_MODE_${name} ${A_MODE})
  set_property(GLOBAL PROPERTY FW_NETLAB_ARGS_${name} "${settings}")
endfunction()

# The networks' start and stop tests, in lanes: a network of a lane starts
# once the one before it in the lane has stopped, so that no more than
# FW_NETLAB_LANES networks are up at once (each one's BTS takes about a
# tenth of a core while it is up, whether its tests run or wait). The
# networks go to the lane with the least expected seconds so far, longest
# first, by their tests' costs.
set(FW_NETLAB_LANES 0 CACHE STRING "Networks up at once in a test run (0: half the cores, 3 to 8)")
function(fw_netlab_lanes)
  if(NOT FW_TESTS)
    return()
  endif()
  set(lanes ${FW_NETLAB_LANES})
  if(lanes LESS 1)
    math(EXPR lanes "${FW_HOST_CORES} / 2")
    if(lanes LESS 3)
      set(lanes 3)
    elseif(lanes GREATER 8)
      set(lanes 8)
    endif()
  endif()
  get_property(networks GLOBAL PROPERTY FW_NETLAB_NETWORKS)
  set(keyed)
  foreach(n ${networks})
    get_property(costs GLOBAL PROPERTY FW_NETLAB_COST_${n})
    get_property(mode GLOBAL PROPERTY FW_NETLAB_MODE_${n})
    # A GPRS cell's tests wait for its frame 42432, about 196 s after the
    # start, which the tests' costs do not hold when their network was up
    # long before them.
    set(total 10)
    if(mode STREQUAL "gprs")
      set(total 206)
    endif()
    foreach(c ${costs})
      math(EXPR total "${total} + ${c}")
    endforeach()
    # Sorted as text: zero-padded seconds first.
    string(LENGTH "${total}" len)
    math(EXPR pad "8 - ${len}")
    string(REPEAT "0" ${pad} zeros)
    list(APPEND keyed "${zeros}${total}:${n}")
  endforeach()
  list(SORT keyed ORDER DESCENDING)
  foreach(i RANGE 1 ${lanes})
    set(load_${i} 0)
    set(last_${i} "")
  endforeach()
  foreach(k ${keyed})
    string(REGEX MATCH "^0*([0-9]+):(.+)$" m "${k}")
    set(total ${CMAKE_MATCH_1})
    set(n ${CMAKE_MATCH_2})
    set(best 1)
    foreach(i RANGE 1 ${lanes})
      if(load_${i} LESS load_${best})
        set(best ${i})
      endif()
    endforeach()
    get_property(mode GLOBAL PROPERTY FW_NETLAB_MODE_${n})
    get_property(settings GLOBAL PROPERTY FW_NETLAB_ARGS_${n})
    set(dir ${FW_NETLAB_DIR}/${n})
    add_test(NAME netlab.${n}.start
             COMMAND ${FW_PYTHON} ${FW_NETLAB_TOOL} start --dir ${dir} --mode ${mode}
                     --shim $<TARGET_FILE:netlab_sctpshim> ${settings})
    add_test(NAME netlab.${n}.stop
             COMMAND ${FW_PYTHON} ${FW_NETLAB_TOOL} stop --dir ${dir} --tidy)
    set_tests_properties(netlab.${n}.start PROPERTIES FIXTURES_SETUP netlab_${n} TIMEOUT 120)
    set_tests_properties(netlab.${n}.stop PROPERTIES FIXTURES_CLEANUP netlab_${n} TIMEOUT 60)
    set_tests_properties(netlab.${n}.start netlab.${n}.stop PROPERTIES
      LABELS network SKIP_RETURN_CODE ${FW_NETLAB_SKIP})
    if(last_${best})
      set_tests_properties(netlab.${n}.start PROPERTIES DEPENDS netlab.${last_${best}}.stop)
    endif()
    set(last_${best} ${n})
    math(EXPR load_${best} "${load_${best}} + ${total}")
  endforeach()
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
  fw_test_cost(cost ${name} 20)
  set_property(GLOBAL APPEND PROPERTY FW_NETLAB_COST_${A_NETWORK} ${cost})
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
