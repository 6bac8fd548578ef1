# Builds the Debian package into a scratch folder under umask 077 and under
# 022, holds the two to the same bytes, and checks the package's contents and
# control fields. Installs nothing.
# Usage (in the build folder): cmake -D CPACK=<cpack> -D TOOL_DPKG_DEB=<dpkg-deb>
#   -D SCRATCH=<folder> -D NAME=<package> -D VERSION=<version> [-D SANITIZED=ON]
#   -P check_package.cmake

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/make_package.cmake)
make_package(package "${SCRATCH}/077" 077)
make_package(usual "${SCRATCH}/022" 022)

# dpkg_deb(<out> <option> [<argument>...]): the output of dpkg-deb <option> <package> <argument>...
function(dpkg_deb out option)
  execute_process(
    COMMAND "${TOOL_DPKG_DEB}" ${option} "${package}" ${ARGN}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE text
    ERROR_VARIABLE errors
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb ${option} ${ARGN} failed (status ${status}):\n${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(failures "")

dpkg_deb(contents --contents)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${package}" "${usual}" RESULT_VARIABLE differ)
if(differ)
  # The members that dpkg-deb lists otherwise (modes and all), if any.
  execute_process(COMMAND "${TOOL_DPKG_DEB}" --contents "${usual}" OUTPUT_VARIABLE usual_contents)
  string(REPLACE "\n" ";" lines "${contents}")
  string(REPLACE "\n" ";" usual_lines "${usual_contents}")
  list(REMOVE_ITEM lines ${usual_lines})
  list(JOIN lines "\n  " lines)
  if(lines STREQUAL "")
    set(lines "none: they differ outside the listing (the ar members' headers, say)")
  endif()
  string(APPEND failures "the package made under umask 077 is not the bytes of the one made under 022 "
    "(${usual}); its members listed otherwise:\n  ${lines}\n")
endif()
foreach(program brief haircut roads)
  if(NOT contents MATCHES "[ \t]\\./usr/bin/${program}(\n|$)")
    string(APPEND failures "no usr/bin/${program}\n")
  endif()
  if(NOT contents MATCHES "[ \t]\\./usr/share/man/man1/${program}\\.1(\\.gz)?(\n|$)")
    string(APPEND failures "no usr/share/man/man1/${program}.1\n")
  endif()
  if(NOT contents MATCHES "[ \t]\\./usr/share/doc/${NAME}/examples/${program}/${program}\\.in(\n|$)")
    string(APPEND failures "no usr/share/doc/${NAME}/examples/${program}/${program}.in\n")
  endif()
endforeach()
if(NOT contents MATCHES "[ \t]\\./usr/share/doc/${NAME}/changelog\\.gz(\n|$)")
  string(APPEND failures "no usr/share/doc/${NAME}/changelog.gz\n")
endif()
foreach(document README.md CONVENTIONS.md BUILDING.md)
  string(REPLACE "." "\\." pattern "${document}")
  if(NOT contents MATCHES "[ \t]\\./usr/share/doc/${NAME}/${pattern}(\\.gz)?(\n|$)")
    string(APPEND failures "no usr/share/doc/${NAME}/${document}\n")
  endif()
endforeach()
if(contents MATCHES "[ \t]\\./usr/local/|_CPack_Packages")
  string(APPEND failures "files outside /usr or from the staging folder\n")
endif()

foreach(field Package Version Maintainer Architecture Depends Section Description)
  dpkg_deb(value --field ${field})
  set(${field} "${value}")
endforeach()
if(NOT Package STREQUAL NAME)
  string(APPEND failures "Package is '${Package}', not '${NAME}'\n")
endif()
if(NOT Version STREQUAL VERSION)
  string(APPEND failures "Version is '${Version}', not '${VERSION}'\n")
endif()
if(NOT Maintainer MATCHES "^[^<>]*[^ <>] <[^<>@ ]+@[^<>@ ]+>$")
  string(APPEND failures "Maintainer '${Maintainer}' is not 'name <address>'\n")
endif()
if(NOT Architecture MATCHES "^[a-z0-9-]+$" OR Architecture STREQUAL "all")
  string(APPEND failures "Architecture '${Architecture}' is not a machine architecture\n")
endif()
# libstdc++ and libgcc are linked into the programs: the C library is the only
# shared library they need, but for the sanitizers' runtimes in a build with
# SANITIZED on.
set(libraries "${Depends}")
if(SANITIZED)
  string(REGEX REPLACE "(^|, )lib[a-z]+san[0-9]+( \\([^)]+\\))?" "" libraries "${libraries}")
  string(REGEX REPLACE "^, " "" libraries "${libraries}")
endif()
if(NOT libraries MATCHES "^libc6( \\(>= [^)]+\\))?$")
  string(APPEND failures "Depends '${Depends}' is not libc6 alone\n")
endif()
if(Section STREQUAL "" OR Description STREQUAL "")
  string(APPEND failures "Section or Description is empty\n")
endif()

# The newest changelog entry is this version's.
file(REMOVE_RECURSE "${SCRATCH}/files")
execute_process(COMMAND "${TOOL_DPKG_DEB}" -x "${package}" "${SCRATCH}/files")
execute_process(
  COMMAND gzip -dc "${SCRATCH}/files/usr/share/doc/${NAME}/changelog.gz"
  OUTPUT_VARIABLE changelog)
string(REGEX MATCH "^[^\n]*" newest "${changelog}")
if(NOT newest MATCHES "^${NAME} \\(${VERSION}\\) ")
  string(APPEND failures "the changelog starts with '${newest}', not with version ${VERSION}\n")
endif()

# The Architecture field names the machine the programs were built for, as
# their ELF header gives it (class, byte order and machine, and for 32-bit ARM
# the float ABI in its flags), which in a cross build is the target's and not
# this machine's.
set(header "")
if(EXISTS "${SCRATCH}/files/usr/bin/roads")
  file(READ "${SCRATCH}/files/usr/bin/roads" header LIMIT 52 HEX)
endif()
string(LENGTH "${header}" length)
if(length LESS 104)
  string(REPEAT "0" 104 zeros)
  string(APPEND header "${zeros}")
endif()
string(SUBSTRING "${header}" 8 2 class)     # 01: 32-bit, 02: 64-bit
string(SUBSTRING "${header}" 10 2 order)    # 01: little-endian, 02: big-endian
string(SUBSTRING "${header}" 36 4 machine)  # e_machine, in that byte order
if(order STREQUAL "02")
  string(SUBSTRING "${machine}" 2 2 low)
  string(SUBSTRING "${machine}" 0 2 high)
else()
  string(SUBSTRING "${machine}" 0 2 low)
  string(SUBSTRING "${machine}" 2 2 high)
endif()
set(key "${class}-${order}-${low}${high}")
# 32-bit ARM (EABI 5): e_flags, at byte 36, has 0x400 for the hard-float ABI
# (armhf) and 0x200 for the soft-float one (armel).
if(key STREQUAL "01-01-2800")
  string(SUBSTRING "${header}" 74 2 flags_byte_1)
  math(EXPR hard_float "0x${flags_byte_1} & 0x04")
  if(hard_float)
    string(APPEND key "-hard")
  else()
    string(APPEND key "-soft")
  endif()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../targets.cmake)
read_targets()
set(expected "")
foreach(name IN LISTS targets_names)
  if(targets_${name}_elf STREQUAL key)
    set(expected "${targets_${name}_debian}")
  endif()
endforeach()
# A machine missing from the table fails rather than passes unchecked: a new
# target adds its row.
if(expected STREQUAL "")
  string(APPEND failures "the programs' ELF header (${key}) is of no machine in cmake/targets.txt\n")
elseif(NOT Architecture STREQUAL expected)
  string(APPEND failures "Architecture is '${Architecture}', but the programs are built for ${expected}\n")
endif()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${package}:\n${failures}\ncontents:\n${contents}")
endif()
message(STATUS "${package}: ${Package} ${Version} ${Architecture}, Depends: ${Depends}")
file(REMOVE_RECURSE "${SCRATCH}")
