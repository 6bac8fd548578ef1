# What the layers' check (check_layers.cmake) and copy (copy_layers.cmake)
# share: how brief's files read under another program's name, and which part
# of a main.cpp the three programs have in common.

# `text` of brief's with the name replaced by `program`'s, into `result`:
# brief, Brief and BRIEF in its three spellings, and the possessive brief's
# as roads' where the name ends in s.
function(layer_for_program text program result)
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
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(layer_files system.h system_posix.cpp system_windows.cpp main.cpp)
set(own_marker "// Own to ")
set(common_marker "// Common to the three programs' main.cpp from here.\n")

# The first own block of `text`: from the start of its line "// Own to
# <program>: ..." through the line "// Common to the three programs'
# main.cpp from here.". Sets `found` to whether there is one, and `before`,
# `block` and `after` to the text before it, the block and the text after
# it. `where` names the file in the message about a block without its end.
function(next_own_block text where found before block after)
  string(FIND "${text}" "${own_marker}" own)
  if(own LESS 0)
    set(${found} FALSE PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${text}" 0 ${own} head)
  string(FIND "${head}" "\n" line_start REVERSE)
  math(EXPR line_start "${line_start} + 1")
  string(SUBSTRING "${text}" 0 ${line_start} head)
  string(SUBSTRING "${text}" ${line_start} -1 rest)
  string(FIND "${rest}" "${common_marker}" end)
  if(end LESS 0)
    message(FATAL_ERROR "${where}: a block '${own_marker}' without its '${common_marker}'")
  endif()
  string(LENGTH "${common_marker}" end_length)
  math(EXPR end "${end} + ${end_length}")
  string(SUBSTRING "${rest}" 0 ${end} own_block)
  string(SUBSTRING "${rest}" ${end} -1 rest)
  set(${found} TRUE PARENT_SCOPE)
  set(${before} "${head}" PARENT_SCOPE)
  set(${block} "${own_block}" PARENT_SCOPE)
  set(${after} "${rest}" PARENT_SCOPE)
endfunction()

# What of main.cpp in `text` is meant to be alike, into `result`: everything
# from the first #include on, but its own blocks (next_own_block).
function(common_part text result)
  string(FIND "${text}" "#include" start)
  string(SUBSTRING "${text}" ${start} -1 text)
  while(TRUE)
    next_own_block("${text}" "main.cpp" found before block after)
    if(NOT found)
      break()
    endif()
    set(text "${before}${after}")
  endwhile()
  # A block taken out leaves the blank lines around it: one blank line is as
  # good as two, so that a program without the block needs no extra one.
  string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()
