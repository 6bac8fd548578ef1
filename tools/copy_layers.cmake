# Writes haircut's and roads' copies of brief's files, whole, as
# layers.cmake's table says: each is brief's with the name replaced, after a
# first line that names brief's file. Run by hand from the top of the tree
# after changing brief's files, then look at `git diff`:
#   cmake -P tools/copy_layers.cmake
# With -D CHECK=ON it writes nothing and fails on the first copy that it
# would change, naming the copy's first line that differs; the test
# layers.alike runs it so.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The first line, counted from 1, at which `have` differs from `want`, into
# `result`. Read a line at a time, as C++'s semicolons would split a CMake
# list.
function(first_different_line want have result)
  set(line 1)
  while(TRUE)
    string(FIND "${want}" "\n" want_end)
    string(FIND "${have}" "\n" have_end)
    if(want_end LESS 0 OR have_end LESS 0)
      break()
    endif()
    string(SUBSTRING "${want}" 0 ${want_end} want_line)
    string(SUBSTRING "${have}" 0 ${have_end} have_line)
    if(NOT want_line STREQUAL have_line)
      break()
    endif()
    math(EXPR want_end "${want_end} + 1")
    math(EXPR have_end "${have_end} + 1")
    string(SUBSTRING "${want}" ${want_end} -1 want)
    string(SUBSTRING "${have}" ${have_end} -1 have)
    math(EXPR line "${line} + 1")
  endwhile()
  set(${result} ${line} PARENT_SCOPE)
endfunction()

copies(pairs)
foreach(pair IN LISTS pairs)
  split_copy("${pair}" file program)
  file(READ "${source}/brief/${file}" model)
  copy_for_program("${model}" ${file} ${program} new)
  set(path "${source}/${program}/${file}")
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(new STREQUAL old)
    continue()
  endif()
  if(NOT CHECK)
    file(WRITE "${path}" "${new}")
    message(STATUS "wrote ${program}/${file}")
  elseif(NOT EXISTS "${path}")
    message(FATAL_ERROR "${program}/${file} is missing: write the copies with `cmake -P tools/copy_layers.cmake`")
  else()
    first_different_line("${new}" "${old}" line)
    message(FATAL_ERROR "${program}/${file} is not brief/${file} with the name replaced, from line ${line} on: "
      "write the copies with `cmake -P tools/copy_layers.cmake`, then look at `git diff haircut roads`")
  endif()
endforeach()
if(CHECK)
  message(STATUS "haircut's and roads' copies are brief's files")
else()
  message(STATUS "haircut's and roads' copies are brief's files; run the test layers.alike to check")
endif()
