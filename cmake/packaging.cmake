# The package tests make a package with cpack (and run lintian on it, or the
# zip's programs under Wine); a package build (debian/rules) turns them off,
# so as not to build a package within it.
option(PACKAGE_TESTS "Test the package that cpack makes" ON)

# cpack reads package/cpack_package_date.cmake as it starts: a package made
# without SOURCE_DATE_EPOCH gets the newest changelog entry's date for it.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package/cpack_package_date.cmake)
set(CPACK_BATCHTOOLS_DATE_EPOCH ${BATCHTOOLS_DATE_EPOCH})

# On Windows, `cpack -G ZIP` writes batchtools-<version>-win64.zip instead:
# the three programs, their pages as plain text, the changelog and a short
# readme, all in one folder, the text files with CR LF line ends.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/package/windows_package.cmake)
  return()
endif()

# The Debian package: `cpack -G DEB` in a build folder writes
# batchtools_<version>_<arch>.deb with the files that the source package's
# (debian/) holds: the three programs, their pages, the README, the changelog
# and the sample inputs. Its fields are debian/control's (debian_facts.cmake);
# -DCPACK_DEBIAN_PACKAGE_MAINTAINER="Name <address>" names another maintainer.
# There is no copyright file while the project has no licence.

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION "${BATCHTOOLS_DESCRIPTION}")
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BATCHTOOLS_MAINTAINER}")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION ${BATCHTOOLS_SECTION})
set(CPACK_DEBIAN_PACKAGE_PRIORITY ${BATCHTOOLS_PRIORITY})
# Folders as debhelper makes them, whatever the umask: mkdir narrows this mode
# by the umask, so package/stage_package.cmake sets it on each folder.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Strips what CPack leaves in the programs and compresses pages and documents
# as dh_compress does.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package/stage_package.cmake)
# Gives the archive's members the mode that dpkg-deb gives them, whatever the umask.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package/finish_package.cmake)
set(CPACK_BATCHTOOLS_STRIP ${CMAKE_STRIP})
set(CPACK_BATCHTOOLS_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/debian/batchtools.lintian-overrides)

# A cross build's package is the target's: it carries the target's Debian
# architecture (from the toolchain file), and dpkg-shlibdeps works out its
# dependencies from the target's C library in CROSS_TARGET_ROOT. Debian's cross
# packages describe that library as, say, `libc6:arm64 (>= 2.36)`, with an
# architecture qualifier that a package built on the target would not carry
# and that would tie this one to a foreign C library; dpkg-shlibdeps is given
# their entries without it, as debian/shlibs.local (see
# package/stage_package.cmake).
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
# two together. CONVENTIONS.md and BUILDING.md come with the README, which
# links to them, and the pages name CONVENTIONS.md. The samples are the
# inputs alone (the demo's script needs the build).
install(FILES ${BATCHTOOLS_CHANGELOG} ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CONVENTIONS.md
  ${PROJECT_SOURCE_DIR}/BUILDING.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  FILES_MATCHING PATTERN "*.in")

include(CPack)

if(BUILD_TESTING AND PACKAGE_TESTS)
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
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/package/check_package.cmake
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
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/package/lint_package.cmake
    DEFINE ${package_settings} "SCRATCH=${CMAKE_BINARY_DIR}/package-lint" "HARDENED=${hardened}"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
