# cmake -D TOOL_NM=<nm> -D FLOOR=<empty program> -D PROGRAMS=<program;...>
#   -P check_runtime.cmake
# Fails when a program imports a symbol of the C++ runtime's exception,
# locale or thread machinery that an empty C++ program built alike (FLOOR)
# does not import, as the target's nm lists the dynamic symbols. The
# programs link the runtime in and use none of that machinery, but one
# std::string, or a build with exceptions or guarded static variables,
# brings it back without a word: its objects come in from the static
# library, and what they import from the C library is looked up at every
# start.
#   __cxa_*, __gxx_*, _Unwind_*, and the unwinder's lookups of the frame
#   tables (_dl_find_object, dl_iterate_phdr): exceptions;
#   *gettext: the messages of the runtime's exceptions; newlocale, uselocale,
#   freelocale: its locales; arc4random*: std::random_device;
#   pthread_*, __pthread_*: the guard of static variables, and the locks
#   around the rest; _ITM_*: the runtime's transactional-memory clones;
#   _Z*: any C++ symbol, as a shared libstdc++ would give them.
cmake_minimum_required(VERSION 3.25)
set(runtime_pattern "^(__cxa_|__gxx_|_Unwind_|_dl_find_object$|dl_iterate_phdr$|[a-z_]*gettext$|(__)?(new|use|free)locale$|arc4random|pthread_|__pthread_|_ITM_|_Z)")

# The names of the symbols that `file` imports, without their versions.
function(imports file result)
  execute_process(COMMAND "${TOOL_NM}" -D --undefined-only "${file}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "nm cannot read ${file}")
  endif()
  string(REGEX MATCHALL "[^ \t\n]+\n" names "${listing}")
  list(TRANSFORM names REPLACE "(@.*)?\n$" "")
  set(${result} ${names} PARENT_SCOPE)
endfunction()

imports("${FLOOR}" allowed)
set(failures "")
foreach(program IN LISTS PROGRAMS)
  imports("${program}" names)
  list(LENGTH names count)
  set(runtime "")
  foreach(name IN LISTS names)
    if(name MATCHES "${runtime_pattern}" AND NOT name IN_LIST allowed)
      list(APPEND runtime ${name})
    endif()
  endforeach()
  if(runtime STREQUAL "")
    message(STATUS "${program} imports ${count} symbols, none of the C++ runtime's but an empty program's")
  else()
    list(JOIN runtime " " runtime)
    string(APPEND failures "${program} imports the C++ runtime's ${runtime}\n")
  endif()
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
