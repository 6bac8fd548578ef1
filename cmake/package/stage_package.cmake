# Run by CPack on its staging folder before the package is made, to leave the
# files as Debian wants them: the programs stripped of the sections a program
# does not need at run time (CPack's own stripping keeps .comment and .note),
# the manual pages, the changelog and the larger documents compressed with
# gzip -9n, the lintian overrides in place, and every folder given its mode,
# as debhelper leaves them.
# CPACK_BATCHTOOLS_STRIP is the build's strip program. In a cross build,
# CPACK_BATCHTOOLS_SHLIBS names the target's library entries for
# dpkg-shlibdeps, which it reads from debian/shlibs.local in this folder
# (CPack's own scratch folder for it, removed before the package is made).

# run(<command>...): runs the command and stops on failure.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "${command} failed (status ${status}):\n${errors}")
  endif()
endfunction()

file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
  run("${CPACK_BATCHTOOLS_STRIP}" --strip-unneeded --remove-section=.comment --remove-section=.note "${program}")
endforeach()

# What dh_compress compresses: every page, and of the documents the
# changelog and any file larger than 4 KiB, but for the examples.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*.[1-9]")
list(FILTER pages INCLUDE REGEX "/share/man/man[1-9]/[^/]+$")
file(GLOB_RECURSE documents "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/*")
list(FILTER documents EXCLUDE REGEX "/share/doc/[^/]+/examples/|\\.gz$")
foreach(file IN LISTS documents)
  file(SIZE "${file}" size)
  get_filename_component(name "${file}" NAME)
  if(size GREATER 4096 OR name MATCHES "^(changelog|NEWS)")
    list(APPEND pages "${file}")
  endif()
endforeach()
foreach(file IN LISTS pages)
  run(gzip -9nf "${file}")
endforeach()

# What dh_lintian installs: the package's lintian overrides, from debian/.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(overrides "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
  file(MAKE_DIRECTORY "${overrides}")
  file(COPY_FILE "${CPACK_BATCHTOOLS_LINTIAN_OVERRIDES}" "${overrides}/${CPACK_PACKAGE_NAME}")
  file(CHMOD "${overrides}/${CPACK_PACKAGE_NAME}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

# The install makes the folders with CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS,
# which mkdir narrows by the umask (to 0750 under umask 027, 0700 under 077);
# the files' modes are the install's own, set whatever the umask.
file(CHMOD_RECURSE "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

if(CPACK_BATCHTOOLS_SHLIBS)
  file(MAKE_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}/debian")
  file(COPY_FILE "${CPACK_BATCHTOOLS_SHLIBS}" "${CPACK_TEMPORARY_DIRECTORY}/debian/shlibs.local")
endif()
