# What a Windows build needs beyond the programs' own flags (programs.cmake).

# Built on another system, the tests run under Wine, with a Wine prefix in
# the build folder (see tools/wine-run). The emulator is one program, a
# script made here that names the prefix (ctest's test discovery takes no
# emulator with arguments); a cache entry, so that the command line may name
# another, which then gets no Wine fixture (tests/CMakeLists.txt).
if(CMAKE_CROSSCOMPILING)
  set(wine_run "${CMAKE_BINARY_DIR}/wine-run")
  file(CONFIGURE OUTPUT "${wine_run}"
    CONTENT "#!/bin/sh\nexec '${CMAKE_SOURCE_DIR}/tools/wine-run' '${CMAKE_BINARY_DIR}/wine' \"$@\"\n")
  file(CHMOD "${wine_run}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${wine_run}" CACHE STRING "The command that runs the target's programs here")
  if(CMAKE_CROSSCOMPILING_EMULATOR STREQUAL "${wine_run}")
    set(WINE_PREFIX "${CMAKE_BINARY_DIR}/wine")
  endif()
endif()
# The test programs are listed when ctest runs, not while building: a build
# runs no Windows program.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Every program of the build, the tests too, is linked statically, so that
# it runs where no MinGW DLL is (a plain Windows, a fresh Wine prefix).
add_link_options(-static)
