# The three programs' system layers are copies of one another, the programs
# sharing no code: each of brief's files, with brief's name replaced by
# another program's (layers.cmake says how), must be that program's file
# byte for byte, so that a fix cannot reach one program and miss another.
# So must the steps of their main.cpp: everything from the first #include
# on, but the blocks from a line "// Own to <program>: ..." to the line
# "// Common to the three programs' main.cpp from here." Fails with the
# first line that differs; copy_layers.cmake writes the copies.
# Usage: cmake -D SOURCE=<source folder> -P check_layers.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

set(different "")
foreach(file IN LISTS layer_files)
  file(READ "${SOURCE}/brief/${file}" model)
  foreach(program IN ITEMS haircut roads)
    layer_for_program("${model}" ${program} expected)
    file(READ "${SOURCE}/${program}/${file}" actual)
    if(file STREQUAL "main.cpp")
      common_part("${expected}" expected)
      common_part("${actual}" actual)
    endif()
    if(NOT actual STREQUAL expected)
      # The first line that differs, counted from 1. Read a line at a time,
      # as C++'s semicolons would split a CMake list.
      set(line 1)
      while(TRUE)
        string(FIND "${expected}" "\n" want_end)
        string(FIND "${actual}" "\n" have_end)
        if(want_end LESS 0 OR have_end LESS 0)
          break()
        endif()
        string(SUBSTRING "${expected}" 0 ${want_end} want)
        string(SUBSTRING "${actual}" 0 ${have_end} have)
        if(NOT want STREQUAL have)
          break()
        endif()
        math(EXPR want_end "${want_end} + 1")
        math(EXPR have_end "${have_end} + 1")
        string(SUBSTRING "${expected}" ${want_end} -1 expected)
        string(SUBSTRING "${actual}" ${have_end} -1 actual)
        math(EXPR line "${line} + 1")
      endwhile()
      if(file STREQUAL "main.cpp")
        set(line "${line} of the common part")
      endif()
      string(APPEND different "\n  ${program}/${file} differs from brief/${file} from line ${line} on")
    endif()
  endforeach()
endforeach()
if(different)
  message(FATAL_ERROR "system layers or main.cpp steps that are not brief's with the name replaced:${different}")
endif()
message(STATUS "the three system layers and main.cpp steps are alike")
