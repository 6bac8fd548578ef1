# The three programs' system layers are copies of one another, the programs
# sharing no code: each of brief's files, with brief's name replaced by
# another program's, must be that program's file byte for byte, so that a
# fix cannot reach one program and miss another. Fails with the first line
# that differs.
# Usage: cmake -D SOURCE=<source folder> -P check_layers.cmake

cmake_minimum_required(VERSION 3.25)

set(different "")
foreach(file IN ITEMS system.h system_posix.cpp system_windows.cpp)
  file(READ "${SOURCE}/brief/${file}" model)
  foreach(program IN ITEMS haircut roads)
    string(SUBSTRING "${program}" 0 1 initial)
    string(SUBSTRING "${program}" 1 -1 rest)
    string(TOUPPER "${initial}" initial)
    string(TOUPPER "${program}" upper)
    string(REPLACE "brief" "${program}" expected "${model}")
    string(REPLACE "Brief" "${initial}${rest}" expected "${expected}")
    string(REPLACE "BRIEF" "${upper}" expected "${expected}")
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
endforeach()
if(different)
  message(FATAL_ERROR "system layers that are not brief's with the name replaced:${different}")
endif()
message(STATUS "the three system layers are alike")
