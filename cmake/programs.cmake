# How the three programs themselves are compiled and linked, in every build.
#
# libstdc++ and libgcc are linked in, so the C library is the one shared
# library a program needs, and the Debian package depends on libc6 alone.
# The programs use none of the runtime's exception, locale and thread
# machinery, and none of it is linked: they are compiled without exceptions
# and without the guard that makes a function's static variables safe for
# threads, which they never start (the test programs.runtime holds them to
# it). Each symbol a program imports is looked up at every start, under
# immediate binding below, so a part of the runtime linked in for nothing
# costs every run.
#
# With HARDENING on, they get Debian's hardening flags, the set that
# `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags` gives on Debian 12:
# _FORTIFY_SOURCE=2 (only where the build optimises: glibc ignores it, with a
# warning, at -O0), -fstack-protector-strong, the format checks, and full
# RELRO with immediate binding (-z relro -z now); and they are built as
# position-independent executables, as Debian's compilers do by default.
#
# A Windows build links everything in (-static): libstdc++, libgcc and the
# MinGW threads library, which a plain Windows machine lacks, so that the
# programs need only the system's own DLLs. Its hardening is the PE set:
# address-space randomisation with 64-bit entropy (--dynamicbase,
# --high-entropy-va) and no execution from data pages (--nxcompat), with the
# stack protector and the format checks; the ELF flags do not apply, and
# fortify has no C library support there.
#
# Each of these flags is added only where the flags given to CMake lack it
# (see given_flags below), so that a build with a distribution's flags, as
# dpkg-buildflags passes them, or a user's CXXFLAGS and LDFLAGS, has no flag
# twice nor one flag with two values (_FORTIFY_SOURCE=2 and =3).

option(HARDENING "Build the programs with Debian's hardening flags" ON)

# roads keeps fixed tables of this many towns and roads; every target that
# compiles roads' sources gets the value from roads' core (roads_core), which
# carries it as a definition.
set(ROADS_CAPACITY 400000 CACHE STRING "Towns and roads that roads' tables hold (1 to 100000000)")
# A second capacity that the suite tests roads at, with a roads of its own
# built for the tests alone (see roads/CMakeLists.txt); the package holds the
# one of ROADS_CAPACITY.
set(ROADS_SECOND_CAPACITY "" CACHE STRING "A second capacity that roads' tests run at, empty for none")
foreach(setting ROADS_CAPACITY ROADS_SECOND_CAPACITY)
  if(setting STREQUAL "ROADS_SECOND_CAPACITY" AND ROADS_SECOND_CAPACITY STREQUAL "")
    continue()
  endif()
  set(value "${${setting}}")
  if(NOT value MATCHES "^[1-9][0-9]*$" OR value GREATER 100000000)
    message(FATAL_ERROR "${setting} must be a whole number from 1 to 100000000, not '${value}'")
  endif()
  # The six tables of 4-byte entries lie in one block, which on a 32-bit
  # target must stay below 2 GiB, the largest object its address space may
  # hold: 80000000 entries take 1.92 GB.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND value GREATER 80000000)
    math(EXPR table_megabytes "${value} * 24 / 1000000")
    message(FATAL_ERROR "${setting}=${value} does not fit a 32-bit target: roads' tables would take "
      "${table_megabytes} MB, and a 32-bit program holds them only up to 80000000 entries (1.92 GB)")
  endif()
endforeach()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

# given_flags(<compile> <link>): the compiler and the linker flags given to
# CMake for this build: CMAKE_CXX_FLAGS and CMAKE_EXE_LINKER_FLAGS with those
# of the build type (of every configuration, for a multi-configuration
# generator), each with a blank at both ends. CMake reads CXXFLAGS and LDFLAGS
# into them; debhelper adds CPPFLAGS to CXXFLAGS.
function(given_flags compile_out link_out)
  set(compile " ${CMAKE_CXX_FLAGS} ")
  set(link " ${CMAKE_EXE_LINKER_FLAGS} ")
  if(CMAKE_CONFIGURATION_TYPES)
    set(configurations ${CMAKE_CONFIGURATION_TYPES})
  else()
    set(configurations ${CMAKE_BUILD_TYPE})
  endif()
  foreach(configuration IN LISTS configurations)
    string(TOUPPER "${configuration}" configuration)
    string(APPEND compile "${CMAKE_CXX_FLAGS_${configuration}} ")
    string(APPEND link "${CMAKE_EXE_LINKER_FLAGS_${configuration}} ")
  endforeach()
  string(REGEX REPLACE "[ \t]+" " " compile "${compile}")
  string(REGEX REPLACE "[ \t]+" " " link "${link}")
  set(${compile_out} "${compile}" PARENT_SCOPE)
  set(${link_out} "${link}" PARENT_SCOPE)
endfunction()

# program_flags(<target>): applies the above to one program target, and gives
# it the project's version.
function(program_flags target)
  # What --version prints.
  target_compile_definitions(${target} PRIVATE BATCHTOOLS_VERSION="${PROJECT_VERSION}")
  given_flags(compile link)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-threadsafe-statics)
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
  else()
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  if(NOT HARDENING)
    return()
  endif()

  # Each flag is left out where the given ones set it, or its opposite; the
  # compiler flags are on the link line too.
  set(compile_options "")
  set(link_options "")
  if(NOT compile MATCHES " -f(no-)?stack-protector")
    list(APPEND compile_options -fstack-protector-strong)
    if(WIN32 AND NOT link MATCHES " -f(no-)?stack-protector")
      list(APPEND link_options -fstack-protector-strong)
    endif()
  endif()
  if(NOT compile MATCHES " -W(no-)?format[ =]")
    list(APPEND compile_options -Wformat)
  endif()
  if(NOT compile MATCHES " -W(no-)?error=format-security ")
    list(APPEND compile_options -Werror=format-security)
  endif()
  if(WIN32)
    foreach(mark dynamicbase high-entropy-va nxcompat)
      if(NOT link MATCHES "[ ,]--(disable-)?${mark}[ ,]")
        list(APPEND link_options LINKER:--${mark})
      endif()
    endforeach()
  else()
    if(NOT compile MATCHES " -[DU] ?_FORTIFY_SOURCE[ =]")
      target_compile_definitions(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
    endif()
    if(NOT compile MATCHES " -f(no-)?(pie|PIE|pic|PIC) " AND NOT link MATCHES " -(no-|static-)?pie ")
      set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
    if(NOT link MATCHES "[ ,]-z[ ,]?(no)?relro[ ,]")
      list(APPEND link_options LINKER:-z,relro)
    endif()
    if(NOT link MATCHES "[ ,]-z[ ,]?(now|lazy)[ ,]")
      list(APPEND link_options LINKER:-z,now)
    endif()
  endif()
  target_compile_options(${target} PRIVATE ${compile_options})
  target_link_options(${target} PRIVATE ${link_options})
endfunction()

include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/../tools/layers.cmake)

# add_batch_program(<name> CORE <source>... [DEFINITIONS <definition>...]
#                   [AS <target> IN <folder>])
# The program <name> from the folder of the caller: main.cpp, the core's
# sources, and the copies of brief's files that tools/layers.cmake's table
# gives it, the system layer the target's. Makes:
# - <name>_core, an interface library of the core's sources (with the
#   table's files of the core), their folder and the DEFINITIONS: what the
#   tests, fuzzers and bench link, each compiling the core with its own
#   flags (the fuzzers' instrument it);
# - <name>, the program, with program_flags, installed;
# - on Windows with the tests, <name>_failing_calls: the program again as
#   failing-calls/<name>.exe, never installed, whose Windows calls go through
#   the stand-ins of tests/failing_calls_windows.h, which the tests make fail.
# With AS, the program is <target> (its core <target>_core), built for the
# tests alone as <folder>/<name>: never installed, and with no twin.
function(add_batch_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "AS;IN" "CORE;DEFINITIONS")
  set(target ${name})
  if(arg_AS)
    set(target ${arg_AS})
  endif()
  layer_sources(${name} core layer_core)
  layer_sources(${name} main layer_main)
  set(core ${arg_CORE} ${layer_core})
  list(TRANSFORM core PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_library(${target}_core INTERFACE)
  target_sources(${target}_core INTERFACE ${core})
  target_include_directories(${target}_core INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${target}_core INTERFACE ${arg_DEFINITIONS})

  set(twins ${target})
  if(NOT arg_AS AND WIN32 AND BUILD_TESTING)
    list(APPEND twins ${target}_failing_calls)
  endif()
  foreach(twin IN LISTS twins)
    add_executable(${twin} main.cpp ${layer_main})
    target_link_libraries(${twin} PRIVATE ${target}_core)
    program_flags(${twin})
  endforeach()
  if(arg_AS)
    set_target_properties(${target} PROPERTIES
      OUTPUT_NAME ${name}
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${arg_IN})
  else()
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  if(TARGET ${target}_failing_calls)
    target_compile_definitions(${target}_failing_calls PRIVATE BATCHTOOLS_FAILING_CALLS)
    target_include_directories(${target}_failing_calls PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    set_target_properties(${target}_failing_calls PROPERTIES
      OUTPUT_NAME ${name}
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/failing-calls)
  endif()
endfunction()
