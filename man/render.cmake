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

# The page as groff renders it for `device` without bold or underline, into
# `text`, and its lines as a list (`;` escaped), into `lines`; a warning fails.
function(render device text lines)
  execute_process(
    COMMAND ${groff} -T${device} -P-cbou "${PAGE}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff -T${device} (status ${status}) on ${PAGE}:\n${warnings}")
  endif()
  string(REPLACE ";" "\\;" escaped "${output}")
  string(REPLACE "\n" ";" split "${escaped}")
  set(${text} "${output}" PARENT_SCOPE)
  set(${lines} "${split}" PARENT_SCOPE)
endfunction()

# The terminal's own rendering, for words broken by hyphenation: there groff
# ends the line in U+2010 (the hyphen), where a hyphen of the text itself is
# written as '-'.
render(utf8 text lines)
string(ASCII 226 128 144 hyphen) # U+2010 in UTF-8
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

# Plain ASCII, one byte a column, for the widths.
render(ascii text lines)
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
