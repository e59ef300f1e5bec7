# Checks every #include of ours in src/, quoted or in angle brackets, against the layer
# table src/layers.txt:
#   cmake -DROOT=<the source tree> [-DSTAMP=<file written when all is well>] -P check_includes.cmake
# Each include its layer may not make is reported as FILE:LINE: LAYER may not include
# HEADER, and the run fails; so is a file whose folder has no row. The build runs it
# before it compiles anything. (The compiler refuses the same includes, through the
# include roots; this names the row to change.)
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layer_table.cmake)
ironpit_read_layer_table(${ROOT}/src)

file(GLOB_RECURSE sources RELATIVE ${ROOT}/src ${ROOT}/src/*.cpp ${ROOT}/src/*.hpp ${ROOT}/src/*.h)
list(SORT sources)
set(faults 0)
foreach(source IN LISTS sources)
  ironpit_layer_of("${source}" source_layer)
  if(NOT source_layer)
    message(NOTICE "src/${source}:1: its folder has no row in src/layers.txt")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS ${ROOT}/src/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "[\"<]([^\">]+)[\">]" quoted "${line}")
    set(header "${CMAKE_MATCH_1}")
    if(NOT EXISTS ${ROOT}/src/${header})  # the C++ library's, or another library's
      continue()
    endif()
    ironpit_layer_of("${header}" layer)
    if(layer STREQUAL source_layer OR (layer AND layer IN_LIST IRONPIT_LAYER_${source_layer}_MAY)
       OR header IN_LIST IRONPIT_LAYER_${source_layer}_MAY_FILES)
      continue()
    endif()
    # The line's number, read only for an include that is reported.
    file(READ ${ROOT}/src/${source} text)
    string(FIND "${text}" "${line}" at)
    string(SUBSTRING "${text}" 0 ${at} before)
    string(REGEX REPLACE "[^\n]" "" breaks "${before}")
    string(LENGTH "${breaks}" number)
    math(EXPR number "${number} + 1")
    message(NOTICE "src/${source}:${number}: ${source_layer} may not include \"${header}\"")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} fault(s) against the layer table src/layers.txt")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
