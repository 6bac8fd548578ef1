# The toolchain of every cross build: CROSS_TARGET (a cache setting; each cross
# preset sets it to its own name) names the target's row in cmake/targets.txt,
# which gives its triplet, processor, emulator and Debian architecture.
# Windows builds with MinGW-w64 (x86_64-w64-mingw32.cmake), every other target
# with one of Debian's GCC cross compilers (debian-cross.cmake).
if(NOT CROSS_TARGET)
  message(FATAL_ERROR "cross.cmake needs CROSS_TARGET, a name of cmake/targets.txt")
endif()
# The checks of the compiler run in projects of their own, which read this
# file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CROSS_TARGET)
include(${CMAKE_CURRENT_LIST_DIR}/../targets.cmake)
read_targets()
if(NOT CROSS_TARGET IN_LIST targets_names OR targets_${CROSS_TARGET}_emulator STREQUAL "-")
  message(FATAL_ERROR "CROSS_TARGET '${CROSS_TARGET}' is no cross target of cmake/targets.txt")
endif()
set(CROSS_TRIPLET ${targets_${CROSS_TARGET}_triplet})
set(CMAKE_SYSTEM_PROCESSOR ${targets_${CROSS_TARGET}_processor})
if(targets_${CROSS_TARGET}_emulator STREQUAL "wine")
  include(${CMAKE_CURRENT_LIST_DIR}/x86_64-w64-mingw32.cmake)
else()
  set(CROSS_DEBIAN_ARCHITECTURE ${targets_${CROSS_TARGET}_debian})
  if(targets_${CROSS_TARGET}_emulator STREQUAL "loader")
    set(CROSS_LOADER ON)
  else()
    set(CROSS_QEMU qemu-${targets_${CROSS_TARGET}_emulator})
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
endif()
