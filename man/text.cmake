# Renders one manual page as plain text, 80 columns wide, without bold or
# underline and with CR LF line ends: the page as the Windows zip holds it.
# Usage: cmake -D TOOL_GROFF=<groff> -D PAGE=<page> -D TEXT=<text file> -P text.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${TOOL_GROFF}" -man -ww -rLL=80n -rLT=80n -Tascii -P-cbou "${PAGE}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE text
  ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -Tascii (status ${status}) on ${PAGE}:\n${warnings}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TEXT}" "${text}")
