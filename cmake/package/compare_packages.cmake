# Compares two Debian packages of the project, the one that dpkg-buildpackage
# makes from debian/ and the one that `cpack -G DEB` makes: they must hold
# the same files and folders with the same modes, and the same control
# fields, but for Installed-Size (the programs are built with other flags).
# Usage: cmake -D TOOL_DPKG_DEB=<dpkg-deb> -D FIRST=<package> -D SECOND=<package>
#   -P compare_packages.cmake

cmake_minimum_required(VERSION 3.25)

set(fields Package Version Architecture Maintainer Depends Section Priority Description)

# describe(<out> <package>): the package's entries as "<path> <mode>" lines,
# sorted, without the root folder, then its fields.
function(describe out package)
  execute_process(
    COMMAND "${TOOL_DPKG_DEB}" --contents "${package}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --contents ${package} failed (status ${status}):\n${errors}")
  endif()
  # "<mode> <owner>/<group> <size> <date> <time> <path>[ -> <target>]"
  string(REGEX REPLACE "([^ \n]+) [^ \n]+ +[0-9]+ [0-9-]+ [0-9:]+ ([^\n]*)" "\\2 \\1" listing "${listing}")
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" entries "${listing}")
  list(FILTER entries EXCLUDE REGEX "^(\\./ d[^ ]*)?$")
  list(SORT entries)
  list(JOIN entries "\n" text)
  foreach(field IN LISTS fields)
    execute_process(
      COMMAND "${TOOL_DPKG_DEB}" --field "${package}" ${field}
      OUTPUT_VARIABLE value
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(APPEND text "\n${field}: ${value}")
  endforeach()
  set(${out} "${text}\n" PARENT_SCOPE)
endfunction()

describe(first "${FIRST}")
describe(second "${SECOND}")
if(NOT first STREQUAL second)
  get_filename_component(folder "${SECOND}" DIRECTORY)
  file(WRITE "${folder}/first.txt" "${first}")
  file(WRITE "${folder}/second.txt" "${second}")
  execute_process(COMMAND diff -u "${folder}/first.txt" "${folder}/second.txt" OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "${FIRST} and ${SECOND} differ:\n${difference}")
endif()
message(STATUS "${FIRST} and ${SECOND} hold the same files, modes and fields:\n${first}")
