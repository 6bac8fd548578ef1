# Renders one manual page as it shows on a terminal 80 columns wide and fails
# on any groff warning, on a word broken by hyphenation, on any line wider
# than 80 columns, and when the sections are not the ones every page here
# has, in that order. With TEXT, it then writes the page as plain text
# without bold or underline and with CR LF line ends: the page as the
# Windows zip holds it.
# Usage: cmake -D TOOL_GROFF=<groff> -D PAGE=<page> [-D TEXT=<text file>] -P render.cmake

cmake_minimum_required(VERSION 3.25)

set(width 80)
set(groff "${TOOL_GROFF}" -man -ww -rLL=${width}n -rLT=${width}n)

# The terminal's own rendering, for its warnings and for words broken by
# hyphenation: there groff ends the line in U+2010 (the hyphen), where a
# hyphen of the text itself is written as '-'.
execute_process(
  COMMAND ${groff} -Tutf8 -P-cbou "${PAGE}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE text
  ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -Tutf8 (status ${status}) on ${PAGE}:\n${warnings}")
endif()
string(ASCII 226 128 144 hyphen) # U+2010 in UTF-8
string(REPLACE ";" "\\;" escaped "${text}")
string(REPLACE "\n" ";" lines "${escaped}")
set(broken "")
set(previous "")
foreach(line IN LISTS lines)
  if(previous MATCHES "[A-Za-z]${hyphen}$")
    string(APPEND broken "${previous}\n${line}\n")
  endif()
  set(previous "${line}")
endforeach()
if(NOT broken STREQUAL "")
  message(FATAL_ERROR "${PAGE} breaks words with hyphens (the man macros turn hyphenation "
    "on again after an example, unless the register HY is 0):\n${broken}")
endif()

# Plain ASCII without bold or underline, one byte a column, for the widths.
execute_process(
  COMMAND ${groff} -Tascii -P-cbou "${PAGE}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE text
  ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -Tascii (status ${status}) on ${PAGE}:\n${warnings}")
endif()
string(REPLACE ";" "\\;" escaped "${text}")
string(REPLACE "\n" ";" lines "${escaped}")
set(wide "")
foreach(line IN LISTS lines)
  string(LENGTH "${line}" length)
  if(length GREATER width)
    string(APPEND wide "${length}: ${line}\n")
  endif()
endforeach()
if(NOT wide STREQUAL "")
  message(FATAL_ERROR "${PAGE} has lines wider than ${width} columns:\n${wide}")
endif()

file(STRINGS "${PAGE}" headings REGEX "^\\.SH ")
list(TRANSFORM headings REPLACE "^\\.SH \"?([^\"]*)\"?$" "\\1")
set(sections NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" DIAGNOSTICS FILES EXAMPLES "SEE ALSO")
if(NOT headings STREQUAL sections)
  message(FATAL_ERROR "${PAGE} has the sections '${headings}', not '${sections}'")
endif()

if(DEFINED TEXT)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${TEXT}" "${text}")
endif()
