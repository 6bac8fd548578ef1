# Cross build for 64-bit Windows with Debian's MinGW-w64 GCC, the variant
# with POSIX threads (g++-mingw-w64-x86-64-posix), whose libstdc++ has
# std::thread for the tests; included by cross.cmake, which sets the triplet
# and processor from cmake/targets.txt. Under Linux the suite runs under Wine
# (see cmake/windows.cmake).
set(CMAKE_SYSTEM_NAME Windows)

set(MINGW_TRIPLE ${CROSS_TRIPLET} CACHE STRING "The MinGW-w64 target triple")
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# Libraries and headers from the target's own tree, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
