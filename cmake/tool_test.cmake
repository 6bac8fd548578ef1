# add_tool_test(<name> TOOLS <program>... SCRIPT <script>
#               [DEFINE <variable>=<value>...] [WORKING_DIRECTORY <folder>])
# Adds a test that runs `cmake -P <script>` and needs the given programs. Each
# program is looked up on PATH into TOOL_<PROGRAM> (TOOL_DPKG_DEB for dpkg-deb)
# and handed to the script under that name. When one is missing the test is
# still listed, but is skipped, and names the programs it lacks (at configure
# time, and in its output with ctest -V).
function(add_tool_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SCRIPT;WORKING_DIRECTORY" "TOOLS;DEFINE")
  set(defines "")
  set(missing "")
  foreach(tool IN LISTS arg_TOOLS)
    string(MAKE_C_IDENTIFIER "TOOL_${tool}" variable)
    string(TOUPPER "${variable}" variable)
    find_program(${variable} ${tool})
    if(${variable})
      list(APPEND defines -D "${variable}=${${variable}}")
    else()
      list(APPEND missing ${tool})
    endif()
  endforeach()
  if(NOT missing STREQUAL "")
    list(JOIN missing ", " names)
    message(STATUS "Test ${name} is skipped, not found on PATH: ${names}")
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "${name} skipped, not found on PATH: ${names}")
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION " skipped, not found on PATH: ")
    return()
  endif()
  foreach(definition IN LISTS arg_DEFINE)
    list(APPEND defines -D "${definition}")
  endforeach()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} ${defines} -P ${arg_SCRIPT}
    WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
endfunction()
