# Tests against the GSM network on loopback (tools/netlab). Each network, cs or
# gprs, is a CTest fixture (netlab_cs, netlab_gprs): a set-up test starts it in
# a namespace of its own, a clean-up test stops it. Its tests run inside that
# namespace with NETLAB_* in their environment; all carry the label `network`
# and report skipped (77) where the machine cannot run the network.
#
#   fw_network_test(name COMMAND cmd ... [NETWORK cs|gprs] [TIMEOUT s])
#       A command run inside the network.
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
  cmake_parse_arguments(A "" "NETWORK;TIMEOUT" "COMMAND" ${ARGN})
  if(NOT A_NETWORK)
    set(A_NETWORK cs)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 60)
  endif()
  add_test(NAME ${name}
           COMMAND ${FW_PYTHON} ${FW_NETLAB_TOOL} run --dir ${FW_NETLAB_DIR}/${A_NETWORK} --name ${name}
                   -- ${A_COMMAND})
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED netlab_${A_NETWORK} LABELS network TIMEOUT ${A_TIMEOUT}
    SKIP_RETURN_CODE ${FW_NETLAB_SKIP})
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
