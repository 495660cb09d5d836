# Configures three tiny projects with cmake/layers.cmake and checks each
# outcome: a DRIV library linking an MMI one fails, a listed edge that is
# gone fails, an MMI library linking a DRIV one passes.
#   cmake -DROOT=<source root> -DWORK=<scratch folder> -P probe.cmake
cmake_minimum_required(VERSION 3.25)

function(probe name low_deps high_deps listed expect)
  set(p ${WORK}/${name})
  file(REMOVE_RECURSE ${p})
  file(WRITE ${p}/src/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(probe LANGUAGES CXX)
set(FW_TESTS OFF)
include(${ROOT}/cmake/firmware.cmake)
include(${ROOT}/cmake/layers.cmake)
set(FW_UPWARD_LIST \${CMAKE_SOURCE_DIR}/upward.txt)
add_subdirectory(DRIV/low)
add_subdirectory(MMI/high)
fw_check_layers()
")
  file(WRITE ${p}/src/upward.txt "# probe\n${listed}\n")
  file(WRITE ${p}/src/DRIV/low/CMakeLists.txt "fw_module(low SOURCES low.cpp DEPS ${low_deps})\n")
  file(WRITE ${p}/src/DRIV/low/low.cpp "int low() { return 1; }\n")
  file(WRITE ${p}/src/MMI/high/CMakeLists.txt "fw_module(high SOURCES high.cpp DEPS ${high_deps})\n")
  file(WRITE ${p}/src/MMI/high/high.cpp "int high() { return 2; }\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${p}/src -B ${p}/build -G Ninja
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps its messages: compare with the white space collapsed.
  string(REGEX REPLACE "[ \t\n]+" " " said "${out}${err}")
  if(NOT said MATCHES "${expect}")
    message(FATAL_ERROR "${name}: configuration said\n${out}${err}\nnot /${expect}/")
  endif()
  if(expect STREQUAL "Generating done" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: configuration failed (${rc})")
  endif()
  if(NOT expect STREQUAL "Generating done" AND rc EQUAL 0)
    message(FATAL_ERROR "${name}: configuration passed")
  endif()
  message(STATUS "${name}: as expected")
endfunction()

probe(upward high "" "" "link a layer above their own.*low -> high")
probe(listed_upward high "" "low -> high" "Generating done")
probe(stale "" "" "low -> high" "edges that no longer exist.*low -> high")
probe(downward "" low "" "Generating done")
