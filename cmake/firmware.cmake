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
