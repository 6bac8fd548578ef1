# The Debian package: `cpack -G DEB` in a build folder writes
# batchtools_<version>_<arch>.deb with the three programs and their pages.

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION
  "brief fits a one-line message into a length limit by shortening its web links.
haircut cuts a circle of positions into balanced runs and numbers them.
roads picks roads that join all towns into a tree with a given number of roads
of one type.
Each program reads one input file of fixed name from the current directory and
writes one output file there.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "batchtools developers <batchtools@example.org>"
  CACHE STRING "Maintainer field of the Debian package: name <address>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Debian keeps manual pages compressed with gzip -9n.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_pages.cmake)

include(CPack)

if(BUILD_TESTING)
  find_program(DPKG_DEB dpkg-deb)
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(DPKG_DEB AND DPKG_SHLIBDEPS AND CMAKE_CPACK_COMMAND)
    add_test(NAME package.deb
      COMMAND ${CMAKE_COMMAND}
        -D "CPACK=${CMAKE_CPACK_COMMAND}"
        -D "DPKG_DEB=${DPKG_DEB}"
        -D "SCRATCH=${CMAKE_BINARY_DIR}/package-test"
        -D "NAME=${CPACK_PACKAGE_NAME}"
        -D "VERSION=${PROJECT_VERSION}"
        -P ${CMAKE_CURRENT_LIST_DIR}/check_package.cmake
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  else()
    message(STATUS "dpkg-deb or dpkg-shlibdeps not found: the Debian package is not checked")
  endif()
endif()
