# What the copy of brief's files (copy_layers.cmake, which checks them too)
# and the programs' builds (cmake/programs.cmake) share: which files are
# copied to which programs, and how a copy reads.

# The copies: each of brief's files, the part of a program it belongs to,
# and the programs that have it under their own name. The programs share no
# code; what they do alike is written once, in brief's files. A file of the
# part `main` is built beside main.cpp alone; one of `core` goes with the
# core, into the tests and fuzzers too (add_batch_program).
set(copy_table
  "system.h           main haircut roads"   # the system layer
  "system_posix.cpp   main haircut roads"
  "system_windows.cpp main haircut roads"
  "steps.h            main haircut roads"   # the run's steps that main.cpp takes
  "steps.cpp          main haircut roads"
  "text.h             main haircut roads"   # lines built as a stop handler may
  "sink.h             core haircut roads"   # the output under the core
  "sink.cpp           core haircut roads"
  "stream.h           core haircut"         # the input under the core
  "stream.cpp         core haircut")

# The table's rows as `file:program` pairs, into `result`.
function(copies result)
  set(pairs "")
  foreach(row IN LISTS copy_table)
    separate_arguments(fields UNIX_COMMAND "${row}")
    list(POP_FRONT fields file part)
    foreach(program IN LISTS fields)
      list(APPEND pairs "${file}:${program}")
    endforeach()
  endforeach()
  set(${result} "${pairs}" PARENT_SCOPE)
endfunction()

# The sources of brief's files that `program` has in `part` (main or core),
# into `result`: brief has them all. Of the system layer, only the target's:
# Windows' own, or POSIX's.
function(layer_sources program part result)
  set(sources "")
  foreach(row IN LISTS copy_table)
    separate_arguments(fields UNIX_COMMAND "${row}")
    list(POP_FRONT fields file file_part)
    if(NOT file MATCHES "[.]cpp$" OR NOT file_part STREQUAL part
        OR (WIN32 AND file STREQUAL "system_posix.cpp") OR (NOT WIN32 AND file STREQUAL "system_windows.cpp"))
      continue()
    endif()
    if(program STREQUAL "brief" OR program IN_LIST fields)
      list(APPEND sources ${file})
    endif()
  endforeach()
  set(${result} "${sources}" PARENT_SCOPE)
endfunction()

# The file and the program of a `file:program` pair, into `file` and `program`.
macro(split_copy pair file program)
  string(REPLACE ":" ";" ${file} "${pair}")
  list(GET ${file} 1 ${program})
  list(GET ${file} 0 ${file})
endmacro()

# `text`, brief's `file`, as `program`'s copy, into `result`: a first line
# that says where it is written from, then brief's text with the name
# replaced: brief, Brief and BRIEF in their three spellings, and the
# possessive brief's as roads' where the name ends in s.
function(copy_for_program text file program result)
  string(SUBSTRING "${program}" 0 1 initial)
  string(SUBSTRING "${program}" 1 -1 rest)
  string(TOUPPER "${initial}" initial)
  string(TOUPPER "${program}" upper)
  if(program MATCHES "s$")
    string(REPLACE "brief's" "${program}'" text "${text}")
    string(REPLACE "Brief's" "${initial}${rest}'" text "${text}")
  endif()
  string(REPLACE "brief" "${program}" text "${text}")
  string(REPLACE "Brief" "${initial}${rest}" text "${text}")
  string(REPLACE "BRIEF" "${upper}" text "${text}")
  set(${result} "// Written from brief/${file} by `cmake -P tools/copy_layers.cmake`: change that file and run it, not this one.\n${text}"
    PARENT_SCOPE)
endfunction()
