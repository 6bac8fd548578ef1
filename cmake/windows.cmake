# What a Windows build needs beyond the programs' own flags (programs.cmake).
#
# roads' six tables are static data, which a Windows program may hold only
# up to 2 GiB of: ROADS_CAPACITY is held to what fits.
set(ROADS_WINDOWS_CAPACITY 89000000)
if(ROADS_CAPACITY GREATER ROADS_WINDOWS_CAPACITY)
  message(FATAL_ERROR "ROADS_CAPACITY=${ROADS_CAPACITY} does not fit a Windows program: roads' six tables of "
    "4-byte entries are static data, which Windows limits to 2 GiB; the largest capacity for Windows is "
    "${ROADS_WINDOWS_CAPACITY}")
endif()

# Built on another system, the tests run under Wine, with a Wine prefix in
# the build folder (see cmake/wine-run). A toolchain or the command line may
# name another emulator.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(WINE_PREFIX "${CMAKE_BINARY_DIR}/wine")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/cmake/wine-run;${WINE_PREFIX}")
endif()
# The test programs are listed when ctest runs, not while building: a build
# runs no Windows program.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
