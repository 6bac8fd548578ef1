# On Windows, `cpack -G ZIP` writes batchtools-<version>-win64.zip instead:
# the three programs, their pages as plain text, the changelog and a short
# readme, all in one folder, the text files with CR LF line ends.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_package.cmake)
  return()
endif()

# The Debian package: `cpack -G DEB` in a build folder writes
# batchtools_<version>_<arch>.deb with the three programs, their pages and the
# changelog. There is no copyright file while the project has no licence.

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
# Strips what CPack leaves in the programs and compresses pages and changelog.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/stage_package.cmake)
set(CPACK_BATCHTOOLS_STRIP ${CMAKE_STRIP})

# A cross build's package is the target's: it carries the target's Debian
# architecture (from the toolchain file), and dpkg-shlibdeps works out its
# dependencies from the target's C library in CROSS_TARGET_ROOT. Debian's cross
# packages describe that library as, say, `libc6:arm64 (>= 2.36)`, with an
# architecture qualifier that a package built on the target would not carry
# and that would tie this one to a foreign C library; dpkg-shlibdeps is given
# their entries without it, as debian/shlibs.local (see stage_package.cmake).
# dpkg-shlibdeps looks in the target's lib, and in its lib64 where it has one:
# mips64el keeps its dynamic loader (ld.so.1, which its programs need) there.
if(CMAKE_CROSSCOMPILING)
  if(DEBIAN_ARCHITECTURE)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DEBIAN_ARCHITECTURE})
  else()
    message(WARNING "A cross build without DEBIAN_ARCHITECTURE: cpack -G DEB labels the package with "
      "this machine's architecture; set it to the target's (arm64, armhf, i386, ...)")
  endif()
  if(CROSS_TARGET_ROOT)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CROSS_TARGET_ROOT}/lib")
    if(IS_DIRECTORY "${CROSS_TARGET_ROOT}/lib64")
      list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CROSS_TARGET_ROOT}/lib64")
    endif()
    set(target_shlibs "")
    find_program(DPKG_QUERY_PROGRAM dpkg-query)
    if(DPKG_QUERY_PROGRAM)
      execute_process(COMMAND "${DPKG_QUERY_PROGRAM}" --search "${CROSS_TARGET_ROOT}/lib/libc.so.6"
        OUTPUT_VARIABLE owner ERROR_QUIET)
      string(REGEX REPLACE ":.*" "" owner "${owner}")
      if(owner)
        execute_process(COMMAND "${DPKG_QUERY_PROGRAM}" --control-show "${owner}" shlibs
          OUTPUT_VARIABLE target_shlibs ERROR_QUIET)
        string(REGEX REPLACE "([a-z0-9][a-z0-9+.-]*):[a-z0-9-]+" "\\1" target_shlibs "${target_shlibs}")
      endif()
    endif()
    file(WRITE "${CMAKE_BINARY_DIR}/package-shlibs" "${target_shlibs}")
    set(CPACK_BATCHTOOLS_SHLIBS "${CMAKE_BINARY_DIR}/package-shlibs")
  endif()
endif()

# The changelog's newest entry names the version; the package test holds the
# two together.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)

if(BUILD_TESTING)
  # CPack needs file and dpkg-shlibdeps to work out the package's dependencies.
  set(package_tools dpkg-deb dpkg-shlibdeps file)
  set(package_settings
    "CPACK=${CMAKE_CPACK_COMMAND}"
    "NAME=${CPACK_PACKAGE_NAME}"
    "VERSION=${PROJECT_VERSION}")
  # A sanitizer build's programs also depend on the sanitizers' runtimes.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    set(sanitized ON)
  else()
    set(sanitized OFF)
  endif()
  add_tool_test(package.deb
    TOOLS ${package_tools}
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_package.cmake
    DEFINE ${package_settings} "SCRATCH=${CMAKE_BINARY_DIR}/package-test" "SANITIZED=${sanitized}"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  # Only an optimised build gets every hardening flag (see programs.cmake), and
  # only GCC fortifies the programs' calls here: Debian 12's glibc fortifies
  # the printf family for GCC alone, so lintian sees no fortified call in a
  # Clang build.
  if(HARDENING AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
     AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    set(hardened ON)
  else()
    set(hardened OFF)
  endif()
  add_tool_test(package.lintian
    TOOLS ${package_tools} lintian
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/lint_package.cmake
    DEFINE ${package_settings} "SCRATCH=${CMAKE_BINARY_DIR}/package-lint" "HARDENED=${hardened}"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
