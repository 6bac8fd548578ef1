# GoogleTest for the suite. A native build uses the installed package; a cross
# build compiles it for the target from the sources that Debian's
# libgtest-dev ships, so that no download is needed.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
  "GoogleTest's sources, compiled for the target in a cross build (libgtest-dev puts them there)")
if(NOT EXISTS "${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "A cross build compiles GoogleTest from its sources, which are not in "
    "GOOGLETEST_SOURCE_DIR='${GOOGLETEST_SOURCE_DIR}': install libgtest-dev, or set GOOGLETEST_SOURCE_DIR")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
# Its code is not held to the project's warnings.
foreach(target gtest gtest_main)
  set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  target_compile_options(${target} PRIVATE -w)
endforeach()
# Its own CMake files name them GTest::gtest and GTest::gtest_main, as the package does.
