# Carries brief's system layer and the common steps of its main.cpp to
# haircut and roads: writes their system.h, system_posix.cpp and
# system_windows.cpp as brief's with the name replaced (layers.cmake says
# which spellings), and their main.cpp as brief's common steps with the name
# replaced, around the program's own opening comment and its own blocks
# ("// Own to <program>: ..." to "// Common to the three programs' main.cpp
# from here."). Each own block goes back after the same lines of common
# text that stood before it; where brief's change touched those lines the
# script stops and names the block, to be carried by hand. Run by hand from
# the top of the tree after changing brief's files, then look at `git diff`:
#   cmake -P cmake/copy_layers.cmake
# Afterwards the test layers.alike holds the copies to brief's. With
# -D SOURCE=<folder> it works on the brief/, haircut/ and roads/ of that
# folder instead (the test layers.copy runs it so on a copy of the tree).

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
if(DEFINED SOURCE)
  set(source "${SOURCE}")
else()
  get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# The last `count` lines of `text`, blank lines at its end left out, into
# `result`.
function(last_lines text count result)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(start 0)
  set(rest "${text}")
  foreach(i RANGE 1 ${count})
    string(FIND "${rest}" "\n" newline REVERSE)
    if(newline LESS 0)
      set(rest "")
      break()
    endif()
    string(SUBSTRING "${rest}" 0 ${newline} rest)
  endforeach()
  string(LENGTH "${rest}" start)
  if(NOT rest STREQUAL "")
    math(EXPR start "${start} + 1")
  endif()
  string(SUBSTRING "${text}" ${start} -1 text)
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# main.cpp for `program` from brief's `model` and the program's `own` file.
function(main_for_program model own program result)
  layer_for_program("${model}" ${program} model)
  common_part("${model}" text)
  string(FIND "${own}" "#include" start)
  string(SUBSTRING "${own}" 0 ${start} opening)
  string(SUBSTRING "${own}" ${start} -1 own)
  set(from 0)  # where in `text` the next block's anchor may be found
  while(TRUE)
    next_own_block("${own}" "${program}/main.cpp" found before block own)
    if(NOT found)
      break()
    endif()
    string(REGEX MATCH "^ *([^\n]*)" block_title "${block}")
    set(block_title "${CMAKE_MATCH_1}")

    # The anchor: the three lines of common text before the block, once in
    # what is left of brief's text.
    last_lines("${before}" 3 anchor)
    string(SUBSTRING "${text}" ${from} -1 searched)
    string(FIND "${searched}" "${anchor}\n" at)
    string(FIND "${searched}" "${anchor}\n" last_at REVERSE)
    if(at LESS 0 OR NOT at EQUAL last_at)
      message(FATAL_ERROR "${program}/main.cpp: the lines before '${block_title}' are no longer once in brief's "
        "main.cpp; carry that block by hand")
    endif()
    string(LENGTH "${anchor}\n" anchor_length)
    math(EXPR at "${from} + ${at} + ${anchor_length}")
    # The block stands between blank lines.
    string(SUBSTRING "${text}" 0 ${at} head)
    string(SUBSTRING "${text}" ${at} -1 tail)
    if(tail MATCHES "^\n")
      string(SUBSTRING "${tail}" 1 -1 tail)
    endif()
    set(text "${head}\n${block}\n${tail}")
    string(LENGTH "${head}\n${block}\n" from)
  endwhile()
  set(${result} "${opening}${text}" PARENT_SCOPE)
endfunction()

foreach(file IN LISTS layer_files)
  file(READ "${source}/brief/${file}" model)
  foreach(program IN ITEMS haircut roads)
    set(path "${source}/${program}/${file}")
    file(READ "${path}" old)
    if(file STREQUAL "main.cpp")
      main_for_program("${model}" "${old}" ${program} new)
    else()
      layer_for_program("${model}" ${program} new)
    endif()
    if(NOT new STREQUAL old)
      file(WRITE "${path}" "${new}")
      message(STATUS "wrote ${program}/${file}")
    endif()
  endforeach()
endforeach()
message(STATUS "haircut's and roads' layers and main.cpp steps are brief's; run the test layers.alike to check")
