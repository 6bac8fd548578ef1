# A cross build with one of Debian's GCC cross compilers (g++-<triplet>),
# whose C library and libstdc++ for the target lie in /usr/<triplet>. The
# including cross.cmake sets CROSS_TRIPLET, CMAKE_SYSTEM_PROCESSOR and
# CROSS_DEBIAN_ARCHITECTURE, and either CROSS_QEMU (the qemu-user program that
# runs the target's code) or CROSS_LOADER ON (the target's own dynamic loader
# runs it on this processor).

set(CMAKE_SYSTEM_NAME Linux)

set(CROSS_TARGET_ROOT "/usr/${CROSS_TRIPLET}" CACHE PATH
  "The target's C library and libstdc++ (Debian's cross packages put them in /usr/<triplet>)")
set(DEBIAN_ARCHITECTURE "${CROSS_DEBIAN_ARCHITECTURE}" CACHE STRING "The target's Debian architecture")

set(CMAKE_C_COMPILER ${CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH "${CROSS_TARGET_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# What runs the target's programs here: ctest runs the test programs through
# it, and the tests, the demo and bench/cross run the built programs through it
# in turn. A cache entry, so that a configure step may name another.
if(CROSS_LOADER)
  file(GLOB CROSS_LOADER_PROGRAM "${CROSS_TARGET_ROOT}/lib/ld-linux*.so.*")
  if(NOT CROSS_LOADER_PROGRAM)
    message(FATAL_ERROR "No dynamic loader for ${CROSS_TRIPLET} in ${CROSS_TARGET_ROOT}/lib: "
      "install g++-${CROSS_TRIPLET}, or set CROSS_TARGET_ROOT")
  endif()
  list(GET CROSS_LOADER_PROGRAM 0 CROSS_LOADER_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CROSS_LOADER_PROGRAM};--library-path;${CROSS_TARGET_ROOT}/lib"
    CACHE STRING "The command that runs the target's programs here")
else()
  find_program(CROSS_QEMU_PROGRAM NAMES ${CROSS_QEMU}-static ${CROSS_QEMU})
  if(NOT CROSS_QEMU_PROGRAM)
    message(FATAL_ERROR "${CROSS_QEMU}-static is not on PATH: install qemu-user-static")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CROSS_QEMU_PROGRAM};-L;${CROSS_TARGET_ROOT}"
    CACHE STRING "The command that runs the target's programs here")
endif()
