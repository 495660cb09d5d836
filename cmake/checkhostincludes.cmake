# Fails when a firmware file includes a HOST header other than the register
# access (hostreg.h), or the processor (hostcpu.h, hostcpubank.h) and the machine
# (hostmachine.h) outside the processor-dependent files that may.
#   cmake -DDIRS=<firmware module dirs> -DROOT=<source root> -P checkhostincludes.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE host_headers RELATIVE ${ROOT}/HOST ${ROOT}/HOST/*.h)
set(host_names "")
foreach(h ${host_headers})
  get_filename_component(n ${h} NAME)
  list(APPEND host_names ${n})
endforeach()

# header -> files (relative to ROOT, as regular expressions) that may include it
set(allow_hostcpu.h "^DRIV/rtke/rtkcore\\.h$|^system/rtk10start\\.cpp$|^DRIV/init/din6cpu\\.cpp$")
set(allow_hostmachine.h "^DRIV/init/din6cpu\\.cpp$")
# The banked registers an interrupt leaves, for the crash record.
set(allow_hostcpubank.h "^DRIV/init/din6cpu\\.cpp$")

set(bad "")
foreach(dir ${DIRS})
  file(GLOB files ${dir}/*.cpp ${dir}/*.h)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${ROOT} ${f})
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" inc "${line}")
      get_filename_component(inc ${inc} NAME)
      if(NOT inc IN_LIST host_names OR inc STREQUAL "hostreg.h")
        continue()
      endif()
      if(DEFINED allow_${inc} AND rel MATCHES "${allow_${inc}}")
        continue()
      endif()
      list(APPEND bad "${rel}: ${inc}")
    endforeach()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "firmware files include host headers:\n  ${text}")
endif()
list(LENGTH DIRS n)
message(STATUS "no firmware file of ${n} modules includes a host header it may not")
