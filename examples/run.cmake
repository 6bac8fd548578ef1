# cmake -D SAMPLES=<examples dir> -D SCRATCH=<folder> -D PROGRAMS=<exe;exe;...>
#   [-D EMULATOR=<command;argument;...>] -P run.cmake
# Runs each program in a fresh scratch folder on examples/<name>/<name>.in and
# prints the input, the output and the exit status. With EMULATOR, a cross
# build's programs run through it.
foreach(program IN LISTS PROGRAMS)
  get_filename_component(name "${program}" NAME_WE)
  set(work "${SCRATCH}/${name}")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  file(COPY "${SAMPLES}/${name}/${name}.in" DESTINATION "${work}")

  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "==== ${name}: ${name}.in ====")
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat "${work}/${name}.in")
  execute_process(COMMAND ${EMULATOR} "${program}" WORKING_DIRECTORY "${work}" RESULT_VARIABLE status)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "")
  # roads' answer has no line break at the end: one is added, and said, so
  # that the next line does not start behind it.
  file(READ "${work}/${name}.out" answer)
  set(unterminated "")
  if(NOT answer STREQUAL "" AND NOT answer MATCHES "\n$")
    set(unterminated ", no line break at the end")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "==== ${name}: ${name}.out (exit status ${status}${unterminated}) ====")
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat "${work}/${name}.out")
  if(unterminated)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name} exited with status ${status}")
  endif()
endforeach()
