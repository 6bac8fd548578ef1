# Builds the Debian package into a scratch folder and checks its contents and
# control fields. Installs nothing.
# Usage (in the build folder): cmake -D CPACK=<cpack> -D DPKG_DEB=<dpkg-deb>
#   -D SCRATCH=<folder> -D NAME=<package> -D VERSION=<version> -P check_package.cmake

cmake_minimum_required(VERSION 3.25)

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

file(GLOB packages "${SCRATCH}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${SCRATCH}, found: ${packages}\n${log}")
endif()

# dpkg_deb(<out> <option> [<argument>...]): the output of dpkg-deb <option> <package> <argument>...
function(dpkg_deb out option)
  execute_process(
    COMMAND "${DPKG_DEB}" ${option} "${packages}" ${ARGN}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE text
    ERROR_VARIABLE errors
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb ${option} ${ARGN} failed (status ${status}):\n${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(failures "")

dpkg_deb(contents --contents)
foreach(program brief haircut roads)
  if(NOT contents MATCHES "[ \t]\\./usr/bin/${program}(\n|$)")
    string(APPEND failures "no usr/bin/${program}\n")
  endif()
  if(NOT contents MATCHES "[ \t]\\./usr/share/man/man1/${program}\\.1(\\.gz)?(\n|$)")
    string(APPEND failures "no usr/share/man/man1/${program}.1\n")
  endif()
endforeach()
if(contents MATCHES "[ \t]\\./usr/local/|_CPack_Packages")
  string(APPEND failures "files outside /usr or from the staging folder\n")
endif()

foreach(field Package Version Maintainer Architecture Depends Section Description)
  dpkg_deb(value --field ${field})
  set(${field} "${value}")
endforeach()
if(NOT Package STREQUAL NAME)
  string(APPEND failures "Package is '${Package}', not '${NAME}'\n")
endif()
if(NOT Version STREQUAL VERSION)
  string(APPEND failures "Version is '${Version}', not '${VERSION}'\n")
endif()
if(NOT Maintainer MATCHES "^[^<>]*[^ <>] <[^<>@ ]+@[^<>@ ]+>$")
  string(APPEND failures "Maintainer '${Maintainer}' is not 'name <address>'\n")
endif()
if(NOT Architecture MATCHES "^[a-z0-9-]+$" OR Architecture STREQUAL "all")
  string(APPEND failures "Architecture '${Architecture}' is not a machine architecture\n")
endif()
if(NOT Depends MATCHES "(^|, )libc6( \\(>= [^)]+\\))?(,|$)")
  string(APPEND failures "Depends '${Depends}' does not name libc6\n")
endif()
if(Section STREQUAL "" OR Description STREQUAL "")
  string(APPEND failures "Section or Description is empty\n")
endif()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${packages}:\n${failures}\ncontents:\n${contents}")
endif()
message(STATUS "${packages}: ${Package} ${Version} ${Architecture}, Depends: ${Depends}")
file(REMOVE_RECURSE "${SCRATCH}")
