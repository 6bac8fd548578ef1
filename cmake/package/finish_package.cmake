# Run by CPack on the packages it has made (CPACK_POST_BUILD_SCRIPTS). CPack
# gives the members of a .deb's ar archive (debian-binary, control.tar.gz,
# data.tar.gz) the mode that the umask leaves their scratch files, where
# dpkg-deb gives them 100644: each member's mode field is set to that, so that
# the package's bytes do not depend on the umask it is made under.

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(mode_file "${package}.mode")
  file(WRITE "${mode_file}" "100644  ")
  file(SIZE "${package}" total)
  # "!<arch>\n", then each member: a header of 60 bytes (name 16, date 12,
  # owner 6, group 6, mode 8, size 10, "`\n") and its bytes, padded to even.
  set(offset 8)
  while(offset LESS total)
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    if(NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at byte ${offset}")
    endif()
    math(EXPR mode_offset "${offset} + 40")
    execute_process(
      COMMAND dd "of=${package}" bs=1 seek=${mode_offset} conv=notrunc status=none
      INPUT_FILE "${mode_file}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dd could not set the mode of the member at byte ${offset} of ${package}")
    endif()
    math(EXPR offset "${offset} + 60 + (${size} + 1) / 2 * 2")
  endwhile()
  file(REMOVE "${mode_file}")
endforeach()
