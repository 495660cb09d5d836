# Fails when the committed process index differs from the one the build
# generated.   cmake -DA=<committed> -DB=<generated> -P checkindex.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${A} a)
file(READ ${B} b)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "${A} is stale: cmake --build --preset dev --target process_index")
endif()
message(STATUS "${A} is up to date")
