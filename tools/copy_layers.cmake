# Writes haircut's and roads' copies of brief's files, whole, as
# layers.cmake's table says: each is brief's with the name replaced, after a
# first line that names brief's file. Run by hand from the top of the tree
# after changing brief's files, then look at `git diff`:
#   cmake -P tools/copy_layers.cmake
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

copies(pairs)
foreach(pair IN LISTS pairs)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 program)
  file(READ "${source}/brief/${file}" model)
  copy_for_program("${model}" ${file} ${program} new)
  set(path "${source}/${program}/${file}")
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT new STREQUAL old)
    file(WRITE "${path}" "${new}")
    message(STATUS "wrote ${program}/${file}")
  endif()
endforeach()
message(STATUS "haircut's and roads' copies are brief's files; run the test layers.alike to check")
