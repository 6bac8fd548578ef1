# The programs share no code: each of brief's files that tools/layers.cmake's
# table names, with brief's name replaced by another program's and its first
# line saying so, must be that program's file byte for byte, so that a fix
# cannot reach one program and miss another. Fails with the first line that
# differs in each copy that does; tools/copy_layers.cmake writes the copies.
# Usage: cmake -D SOURCE=<source folder> -P check_layers.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../tools/layers.cmake)

set(different "")
copies(pairs)
foreach(pair IN LISTS pairs)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 program)
  file(READ "${SOURCE}/brief/${file}" model)
  copy_for_program("${model}" ${file} ${program} expected)
  if(NOT EXISTS "${SOURCE}/${program}/${file}")
    string(APPEND different "\n  ${program}/${file} is missing")
    continue()
  endif()
  file(READ "${SOURCE}/${program}/${file}" actual)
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
    string(APPEND different "\n  ${program}/${file} differs from brief/${file} from line ${line} on")
  endif()
endforeach()
if(different)
  message(FATAL_ERROR "copies that are not brief's files with the name replaced:${different}\n"
    "write them with `cmake -P tools/copy_layers.cmake` in the source folder")
endif()
message(STATUS "haircut's and roads' copies are brief's files")
