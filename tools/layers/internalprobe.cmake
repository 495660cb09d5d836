# Configures tiny projects with cmake/layers.cmake and checks each outcome:
# a module including another's internal header fails, a listed include that
# is gone fails, a module including its own internal header and another's
# public header passes.
#   cmake -DROOT=<source root> -DWORK=<scratch folder> -P internalprobe.cmake
cmake_minimum_required(VERSION 3.25)

function(probe name include listed expect)
  set(p ${WORK}/${name})
  file(REMOVE_RECURSE ${p})
  file(WRITE ${p}/src/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(probe LANGUAGES CXX)
set(FW_TESTS OFF)
include(${ROOT}/cmake/firmware.cmake)
include(${ROOT}/cmake/layers.cmake)
set(FW_INTERNAL_LIST \${CMAKE_SOURCE_DIR}/internal.txt)
add_subdirectory(DRIV/low)
add_subdirectory(MMI/high)
fw_check_internal_headers()
")
  file(WRITE ${p}/src/internal.txt "# probe\n${listed}\n")
  file(WRITE ${p}/src/DRIV/low/CMakeLists.txt "fw_module(low SOURCES low.cpp)\n")
  file(WRITE ${p}/src/DRIV/low/low.h "int low();\n")
  file(WRITE ${p}/src/DRIV/low/low0int.h "int low_inner();\n")
  file(WRITE ${p}/src/DRIV/low/low.cpp "#include \"low0int.h\"\nint low() { return 1; }\n")
  file(WRITE ${p}/src/MMI/high/CMakeLists.txt "fw_module(high SOURCES high.cpp DEPS low)\n")
  file(WRITE ${p}/src/MMI/high/high.cpp "#include \"${include}\"\nint high() { return 2; }\n")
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

set(use "MMI/high/high.cpp: DRIV/low/low0int.h")
probe(foreign low0int.h "" "internal header.*${use}")
probe(foreign_path ../../DRIV/low/low0int.h "" "internal header.*${use}")
probe(listed low0int.h "${use}" "Generating done")
probe(stale low.h "${use}" "no longer exist.*${use}")
probe(public low.h "" "Generating done")
