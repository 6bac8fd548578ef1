# Runs tools/copy_layers.cmake on a copy of brief's files and the copies
# that tools/layers.cmake's table names, in SCRATCH, and fails when it
# changes any of them: on a tree whose copies are brief's, the copy must
# write back exactly what is there.
# Usage: cmake -D SOURCE=<source folder> -D SCRATCH=<folder> -P check_layer_copy.cmake

cmake_minimum_required(VERSION 3.25)
set(tools ${CMAKE_CURRENT_LIST_DIR}/../../tools)
include(${tools}/layers.cmake)

file(REMOVE_RECURSE "${SCRATCH}")
copies(pairs)
set(copied "")
foreach(pair IN LISTS pairs)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 program)
  file(COPY "${SOURCE}/brief/${file}" DESTINATION "${SCRATCH}/brief")
  if(EXISTS "${SOURCE}/${program}/${file}")
    file(COPY "${SOURCE}/${program}/${file}" DESTINATION "${SCRATCH}/${program}")
  endif()
  list(APPEND copied "${program}/${file}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -D SOURCE=${SCRATCH} -P ${tools}/copy_layers.cmake
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "copy_layers.cmake failed:\n${output}")
endif()
set(changed "")
foreach(path IN LISTS copied)
  set(before "")
  if(EXISTS "${SOURCE}/${path}")
    file(READ "${SOURCE}/${path}" before)
  endif()
  file(READ "${SCRATCH}/${path}" after)
  if(NOT before STREQUAL after)
    string(APPEND changed " ${path}")
  endif()
endforeach()
if(changed)
  message(FATAL_ERROR "copies behind brief's files:${changed}; write them with `cmake -P tools/copy_layers.cmake` "
    "in the source folder, then look at `git diff haircut roads`")
endif()
message(STATUS "copy_layers.cmake leaves copies that are brief's files as they are")
