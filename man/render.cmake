# Renders one manual page with groff and fails on any warning, and when one of
# the sections every page here must have is missing.
# Usage: cmake -D GROFF=<groff> -D PAGE=<page> -P render.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${GROFF}" -man -ww -z "${PAGE}"
  RESULT_VARIABLE status
  ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff (status ${status}) on ${PAGE}:\n${warnings}")
endif()

file(STRINGS "${PAGE}" headings REGEX "^\\.SH ")
foreach(section NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" DIAGNOSTICS EXAMPLES "SEE ALSO")
  if(NOT ".SH ${section}" IN_LIST headings AND NOT ".SH \"${section}\"" IN_LIST headings)
    message(FATAL_ERROR "${PAGE} has no ${section} section")
  endif()
endforeach()
