# Runs the Windows build's programs (under EMULATOR when set) and a native
# build's on the benchmark's largest inputs (bench/generate.cpp, compiled
# here with the host's C++ compiler) and fails unless every answer, exit
# status and standard error is byte for byte the same. Without a native
# build in NATIVE it says it is skipped.
# Usage (in the build folder): cmake -D SOURCE=<source folder> -D NATIVE=<native build folder>
#   -D PROGRAMS=<exe;exe;exe> [-D EMULATOR=<program>]
#   -D SCRATCH=<folder> -P compare_answers.cmake

cmake_minimum_required(VERSION 3.25)

set(missing "")
foreach(program IN LISTS PROGRAMS)
  get_filename_component(name "${program}" NAME_WE)
  if(NOT EXISTS "${NATIVE}/${name}/${name}")
    list(APPEND missing "${NATIVE}/${name}/${name}")
  endif()
endforeach()
find_program(host_compiler NAMES c++ g++ clang++)
if(NOT missing STREQUAL "" OR NOT host_compiler)
  message(STATUS "compare skipped, no native build to compare with: ${missing}${host_compiler}")
  return()
endif()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND "${host_compiler}" -std=c++17 -O2 -o "${SCRATCH}/generate" "${SOURCE}/bench/generate.cpp"
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot compile bench/generate.cpp: ${errors}")
endif()
# Networks of 400,000 towns, the largest the default build takes.
execute_process(COMMAND "${SCRATCH}/generate" "${SCRATCH}/inputs" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "bench/generate failed")
endif()

set(failures "")
file(GLOB cases RELATIVE "${SCRATCH}/inputs" "${SCRATCH}/inputs/*")
foreach(case IN LISTS cases)
  file(GLOB input "${SCRATCH}/inputs/${case}/*.in")
  get_filename_component(name "${input}" NAME_WE)
  foreach(which native windows)
    set(work "${SCRATCH}/${which}/${case}")
    file(MAKE_DIRECTORY "${work}")
    file(COPY "${input}" DESTINATION "${work}")
    if(which STREQUAL native)
      set(command "${NATIVE}/${name}/${name}")
    else()
      set(program ${PROGRAMS})
      list(FILTER program INCLUDE REGEX "/${name}\\.exe$")
      set(command ${EMULATOR} ${program})
    endif()
    execute_process(COMMAND ${command} WORKING_DIRECTORY "${work}"
      RESULT_VARIABLE ${which}_status ERROR_VARIABLE ${which}_errors)
    file(SHA256 "${work}/${name}.out" ${which}_answer)
    file(SIZE "${work}/${name}.out" ${which}_size)
  endforeach()
  if(NOT native_answer STREQUAL windows_answer OR NOT native_status STREQUAL windows_status
     OR NOT native_errors STREQUAL windows_errors)
    string(APPEND failures "${case}: native status ${native_status}, ${native_size} bytes, '${native_errors}'; "
      "Windows status ${windows_status}, ${windows_size} bytes, '${windows_errors}'\n")
  else()
    message(STATUS "${case}: the same ${native_size} bytes, status ${native_status}")
  endif()
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "the Windows build answers otherwise than the native one:\n${failures}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
