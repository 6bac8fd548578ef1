# Included by the package tests: make_package(<out> <folder> <umask>) builds
# the Debian package with CPack into the emptied <folder>, under the given
# umask, and sets <out> to the path of the one .deb made. The package must not
# depend on the umask of whoever builds it, so the tests build it under 077,
# which takes every group and other bit from what CPack makes.
# Needs CPACK (the cpack program), and the build folder as the current
# directory.

function(make_package out folder umask)
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  execute_process(
    COMMAND sh -c "umask ${umask} && exec \"$@\"" sh "${CPACK}" -G DEB -B "${folder}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE log
    ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack under umask ${umask} failed (status ${status}):\n${log}")
  endif()

  file(GLOB made "${folder}/*.deb")
  list(LENGTH made count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one .deb in ${folder}, found: ${made}\n${log}")
  endif()
  set(${out} "${made}" PARENT_SCOPE)
endfunction()
