# Helpers shared by every module's CMakeLists.txt.
#
#   fw_module(name SOURCES a.cpp ... [DEPS lib ...] [HOST])
#       A static library. Firmware modules build without exceptions and RTTI;
#       HOST marks stand-ins and test support, which may use both.
#   fw_test(name SOURCES t.cpp ... [DEPS lib ...] [TIMEOUT seconds])
#       A GoogleTest executable; each test runs in a process of its own.
#       TIMEOUT (default 300) is per test: long walks on a loaded machine
#       need more.
#   fw_bench(name SOURCES b.cpp ... [DEPS lib ...])
#       A Google Benchmark executable, built only with FW_BENCH.
#   fw_program(name SOURCES ... [DEPS ...])
#       A program (the runner, developer tools).
#   fw_check_host_use()
#       After every module: firmware libraries link no stand-in but the
#       register bus and the processor (and start-up the machine), and a
#       test checks that firmware files include no other HOST header.

set(FW_FIRMWARE_FLAGS -fno-exceptions -fno-rtti)

function(fw_add_modules)
  foreach(root ${ARGN})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${root})
      file(GLOB_RECURSE lists RELATIVE ${CMAKE_SOURCE_DIR}
           ${CMAKE_SOURCE_DIR}/${root}/CMakeLists.txt
           ${CMAKE_SOURCE_DIR}/${root}/*/CMakeLists.txt)
      list(SORT lists)
      foreach(l ${lists})
        get_filename_component(dir ${l} DIRECTORY)
        # test/ folders are added by their module.
        if(NOT dir MATCHES "/test$")
          add_subdirectory(${dir})
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

function(fw_module name)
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
    if(NOT A_HOST)
      target_compile_options(${name} PRIVATE ${FW_FIRMWARE_FLAGS})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
  if(FW_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/test/CMakeLists.txt)
    add_subdirectory(test)
  endif()
endfunction()

function(fw_test name)
  if(NOT FW_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()

function(fw_bench name)
  if(NOT FW_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()

function(fw_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
endfunction()

# What firmware may use of the host: the register bus (hostbus), the
# processor (hostcpu) and, for start-up's processor-dependent part (library
# init), the machine that runs it (hostmachine).
set(FW_HOST_ALLOWED hostbus hostcpu)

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
  endif()
endfunction()
