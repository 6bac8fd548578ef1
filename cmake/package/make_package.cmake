# Included by the package tests: builds the Debian package with CPack into the
# empty folder SCRATCH and sets `package` to the path of the one .deb made.
# Needs CPACK (the cpack program), SCRATCH, and the build folder as the
# current directory.

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(
  COMMAND "${CPACK}" -G DEB -B "${SCRATCH}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE log
  ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed (status ${status}):\n${log}")
endif()

file(GLOB package "${SCRATCH}/*.deb")
list(LENGTH package count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${SCRATCH}, found: ${package}\n${log}")
endif()
