# Runs copy_layers.cmake on a copy of the three programs' layers and
# main.cpp in SCRATCH, and fails when it changes any of them: on a tree whose
# layers are alike, the copy must write back exactly what is there.
# Usage: cmake -D SOURCE=<source folder> -D SCRATCH=<folder> -P check_layer_copy.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

file(REMOVE_RECURSE "${SCRATCH}")
foreach(program IN ITEMS brief haircut roads)
  foreach(file IN LISTS layer_files)
    file(COPY "${SOURCE}/${program}/${file}" DESTINATION "${SCRATCH}/${program}")
  endforeach()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -D SOURCE=${SCRATCH} -P ${CMAKE_CURRENT_LIST_DIR}/copy_layers.cmake
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "copy_layers.cmake failed:\n${output}")
endif()
set(changed "")
foreach(program IN ITEMS haircut roads)
  foreach(file IN LISTS layer_files)
    file(READ "${SOURCE}/${program}/${file}" before)
    file(READ "${SCRATCH}/${program}/${file}" after)
    if(NOT before STREQUAL after)
      string(APPEND changed " ${program}/${file}")
    endif()
  endforeach()
endforeach()
if(changed)
  message(FATAL_ERROR "haircut's and roads' copies of brief's layers are behind brief's:${changed}; "
    "write them with `cmake -P cmake/copy_layers.cmake` in the source folder, then look at `git diff haircut roads`")
endif()
message(STATUS "copy_layers.cmake leaves alike layers as they are")
