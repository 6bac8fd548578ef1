# Builds the Windows zip with CPack into a scratch folder, checks that it
# holds exactly the programs, the pages (when PAGES is on), the changelog and
# the readme in one folder, with CR LF in the text files, and runs each
# program from it, under EMULATOR when set, on its sample from SAMPLES: the
# answer must be the built program's. Installs nothing.
# Usage (in the build folder): cmake -D CPACK=<cpack> -D NAME=<zip's name without .zip>
#   -D VERSION=<version> -D PAGES=ON|OFF [-D EMULATOR=<program>] -D SAMPLES=<folder>
#   -D PROGRAMS=<exe;exe;exe> -D SCRATCH=<folder> -P check_zip.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND "${CPACK}" -G ZIP -B "${SCRATCH}" RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed (status ${status}):\n${log}")
endif()
set(zip "${SCRATCH}/${NAME}.zip")
if(NOT EXISTS "${zip}")
  file(GLOB made "${SCRATCH}/*.zip")
  message(FATAL_ERROR "no ${NAME}.zip in ${SCRATCH}, but: ${made}")
endif()

set(expected changelog.txt README.txt)
foreach(program IN LISTS PROGRAMS)
  get_filename_component(name "${program}" NAME_WE)
  list(APPEND expected ${name}.exe)
  if(PAGES)
    list(APPEND expected ${name}.txt)
  endif()
endforeach()
list(TRANSFORM expected PREPEND "${NAME}/")
list(SORT expected)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${zip}" OUTPUT_VARIABLE listing RESULT_VARIABLE status)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" contents "${listing}")
list(FILTER contents EXCLUDE REGEX "/$")
list(SORT contents)
if(NOT status EQUAL 0 OR NOT contents STREQUAL expected)
  message(FATAL_ERROR "${zip} holds:\n  ${contents}\nnot:\n  ${expected}")
endif()

set(unpacked "${SCRATCH}/unpacked")
file(MAKE_DIRECTORY "${unpacked}")
file(ARCHIVE_EXTRACT INPUT "${zip}" DESTINATION "${unpacked}")
set(folder "${unpacked}/${NAME}")

set(failures "")
file(GLOB texts "${folder}/*.txt")
foreach(text IN LISTS texts)
  file(READ "${text}" bytes HEX)
  # An LF (0a) not after a CR (0d); bytes are two hex digits each.
  string(REGEX MATCHALL "(^|..)0a" ends "${bytes}")
  list(FILTER ends EXCLUDE REGEX "^0d0a$")
  if(NOT ends STREQUAL "" OR NOT bytes MATCHES "0d0a$")
    string(APPEND failures "${text} has line ends other than CR LF\n")
  endif()
endforeach()
file(READ "${folder}/changelog.txt" changelog)
if(NOT changelog MATCHES "^batchtools \\(${VERSION}\\) ")
  string(APPEND failures "changelog.txt does not start with version ${VERSION}\n")
endif()

# run(<out> <program> <folder> <argument>...): the program's status, with
# its standard output in <out>_output.
function(run out program folder)
  execute_process(COMMAND ${EMULATOR} "${program}" ${ARGN}
    WORKING_DIRECTORY "${folder}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(${out} "${status}" PARENT_SCOPE)
  set(${out}_output "${output}" PARENT_SCOPE)
  set(${out}_errors "${errors}" PARENT_SCOPE)
endfunction()

foreach(program IN LISTS PROGRAMS)
  get_filename_component(name "${program}" NAME_WE)
  foreach(which built packed)
    set(work "${SCRATCH}/${which}-${name}")
    file(MAKE_DIRECTORY "${work}")
    file(COPY "${SAMPLES}/${name}/${name}.in" DESTINATION "${work}")
    if(which STREQUAL built)
      run(status "${program}" "${work}")
    else()
      run(status "${folder}/${name}.exe" "${work}")
    endif()
    file(READ "${work}/${name}.out" ${which}_answer HEX)
    if(NOT status EQUAL 0)
      string(APPEND failures "${which} ${name} exited with status ${status}: ${status_errors}\n")
    endif()
  endforeach()
  if(packed_answer STREQUAL "" OR NOT packed_answer STREQUAL built_answer)
    string(APPEND failures "${name}.exe from the zip answers its sample otherwise than the built one\n")
  endif()
  # execute_process drops the CR of each CR LF.
  run(status "${folder}/${name}.exe" "${SCRATCH}" --version)
  if(NOT status EQUAL 0 OR NOT status_output STREQUAL "${name} (batchtools) ${VERSION}\n")
    string(APPEND failures "${name}.exe --version gives status ${status} and '${status_output}'\n")
  endif()
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${zip}:\n${failures}")
endif()
message(STATUS "${zip}: ${contents}")
file(REMOVE_RECURSE "${SCRATCH}")
