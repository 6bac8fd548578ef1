# Builds the Debian package under umask 077 into a scratch folder and runs
# lintian on it; fails on any error or warning but the missing copyright file
# (the project has no licence yet), and on the tags for programs left with
# unneeded sections or, with HARDENED on, built without Debian's hardening
# flags. Installs nothing.
# Usage (in the build folder): cmake -D CPACK=<cpack> -D TOOL_LINTIAN=<lintian>
#   -D SCRATCH=<folder> [-D HARDENED=ON] -P lint_package.cmake

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/make_package.cmake)
make_package(package "${SCRATCH}" 077)
execute_process(
  COMMAND "${TOOL_LINTIAN}" --fail-on error,warning --suppress-tags no-copyright-file
    --display-info "${package}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE report
  ERROR_VARIABLE report)
# The programs' stripping, and their hardening in a build with HARDENED on,
# show only as information tags, which fail the test too.
set(unwanted "binary-has-unneeded-section")
if(HARDENED)
  string(APPEND unwanted "|hardening-")
endif()
if(NOT status EQUAL 0 OR report MATCHES "${unwanted}")
  message(FATAL_ERROR "lintian (status ${status}) on ${package}:\n${report}")
endif()
message(STATUS "lintian on ${package}:\n${report}")
file(REMOVE_RECURSE "${SCRATCH}")
