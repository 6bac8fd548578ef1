# How a page is made from its source, for the build (man/CMakeLists.txt) and
# for the test that holds the made pages to their sources (check_pages.cmake).
#
# A page's source, man/<program>.1.in, holds the program's own text, and a
# line @shared_<part>@ wherever a part that the pages share stands: the part
# is written once, in man/shared/<part>.in, with @program@ for the program's
# name and @PROGRAM@ for it in capitals. Change the shared file, never its
# text in one made page: the build makes every page again.

# The shared parts' names, into `result`.
function(shared_parts shared_folder result)
  file(GLOB files RELATIVE "${shared_folder}" "${shared_folder}/*.in")
  list(TRANSFORM files REPLACE "\\.in$" "")
  list(SORT files)
  set(${result} "${files}" PARENT_SCOPE)
endfunction()

# The size of a buffer, `static constexpr std::size_t chunk = 1 << <bits>;`
# in `header`, as a page says it, into `result`.
function(buffer_size header result)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${header}")
  file(STRINGS "${header}" lines REGEX "static constexpr std::size_t chunk = 1 << [0-9]+;")
  if(NOT lines MATCHES "chunk = 1 << ([0-9]+)")
    message(FATAL_ERROR "${header} has no 'static constexpr std::size_t chunk = 1 << <bits>;'")
  endif()
  math(EXPR bytes "1 << ${CMAKE_MATCH_1}")
  math(EXPR kib "${bytes} / 1024")
  math(EXPR rest "${bytes} % 1024")
  if(bytes GREATER_EQUAL 1024 AND rest EQUAL 0)
    set(${result} "${kib}\\~KiB" PARENT_SCOPE)
  else()
    set(${result} "${bytes}\\~bytes" PARENT_SCOPE)
  endif()
endfunction()

# Makes <output> from man/<page>.in (page: brief.1, say) with the shared
# parts of `man_folder`/shared joined in, and the variables of the caller
# (PROJECT_VERSION, ROADS_CAPACITY) put in as configure_file does, with the
# least address space the program starts and answers its sample in
# (STARTS_FROM, ANSWERS_FROM), from CONVENTIONS.md's table, where they were
# measured, and roads' buffers (ROADS_BUFFERS), from the headers that size
# them.
function(make_page man_folder page output)
  string(REGEX REPLACE "\\.[0-9]$" "" program "${page}")
  string(TOUPPER "${program}" PROGRAM)
  get_filename_component(conventions "${man_folder}/../CONVENTIONS.md" ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${conventions}")
  file(STRINGS "${conventions}" least_rows REGEX "^\\| ${program} \\| [0-9.]+ MB \\| [0-9.]+ MB \\|$")
  if(NOT least_rows MATCHES "^\\| ${program} \\| ([0-9.]+ MB) \\| ([0-9.]+ MB) \\|$")
    message(FATAL_ERROR "CONVENTIONS.md has no row '| ${program} | <MB> | <MB> |' of the least address space for ${page}")
  endif()
  # With an unbreakable space between the number and its unit.
  string(REPLACE " " "\\~" STARTS_FROM "${CMAKE_MATCH_1}")
  string(REPLACE " " "\\~" ANSWERS_FROM "${CMAKE_MATCH_2}")
  buffer_size("${man_folder}/../roads/read.h" read_buffer)
  buffer_size("${man_folder}/../roads/sink.h" write_buffer)
  if(read_buffer STREQUAL write_buffer)
    set(ROADS_BUFFERS "buffers of ${read_buffer} for input and output")
  else()
    set(ROADS_BUFFERS "a buffer of ${read_buffer} for input and one of ${write_buffer} for output")
  endif()
  set(source "${man_folder}/${page}.in")
  file(READ "${source}" text)
  string(REGEX MATCHALL "@shared_[A-Za-z0-9_]*@" wanted "${text}")
  shared_parts("${man_folder}/shared" parts)
  foreach(placeholder IN LISTS wanted)
    string(REGEX REPLACE "^@shared_(.*)@$" "\\1" part "${placeholder}")
    if(NOT part IN_LIST parts)
      message(FATAL_ERROR "${source} wants ${placeholder}, but there is no ${man_folder}/shared/${part}.in")
    endif()
    set(shared "${man_folder}/shared/${part}.in")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${shared}")
    file(READ "${shared}" part_text)
    # The placeholder's own line end stands after the part.
    string(REGEX REPLACE "\n$" "" part_text "${part_text}")
    string(CONFIGURE "${part_text}" shared_${part} @ONLY)
  endforeach()
  configure_file("${source}" "${output}" @ONLY)
endfunction()
