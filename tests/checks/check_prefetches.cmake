# cmake -D TOOL_OBJDUMP=<objdump> -D PROGRAM=<roads> -D INSTRUCTIONS=<regex>
#   -P check_prefetches.cmake
# Fails unless the program's code holds prefetch instructions, whose names
# match INSTRUCTIONS (the target's, from cmake/targets.txt), as the target's
# objdump shows them. roads' passes
# prefetch the forest's entries ahead of their finds, and the prefetches are
# easily lost without a word: GCC drops every call to a function that does
# nothing but prefetch, taking it for one without effect.
execute_process(COMMAND "${TOOL_OBJDUMP}" -d --no-show-raw-insn "${PROGRAM}"
  OUTPUT_VARIABLE code RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\t(${INSTRUCTIONS})[ \t]" prefetches "${code}")
list(LENGTH prefetches count)
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} holds no prefetch instruction")
endif()
message(STATUS "${PROGRAM} holds ${count} prefetch instructions")
