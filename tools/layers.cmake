# What the copy of brief's files (copy_layers.cmake) and its checks
# (tests/checks/check_layers.cmake, check_layer_copy.cmake) share: which
# files are copied to which programs, and how a copy reads.

# The copies: each of brief's files, and the programs that have it under
# their own name. The programs share no code; what they do alike is written
# once, in brief's files.
set(copy_table
  "system.h          haircut roads"   # the system layer
  "system_posix.cpp  haircut roads"
  "system_windows.cpp haircut roads"
  "steps.h           haircut roads"   # the run's steps that main.cpp takes
  "steps.cpp         haircut roads"
  "stream.h          haircut"         # the byte streams of the core
  "stream.cpp        haircut")

# The table's rows as `file:program` pairs, into `result`.
function(copies result)
  set(pairs "")
  foreach(row IN LISTS copy_table)
    separate_arguments(fields UNIX_COMMAND "${row}")
    list(POP_FRONT fields file)
    foreach(program IN LISTS fields)
      list(APPEND pairs "${file}:${program}")
    endforeach()
  endforeach()
  set(${result} "${pairs}" PARENT_SCOPE)
endfunction()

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
