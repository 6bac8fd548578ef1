# The Windows zip (included by packaging.cmake): `cpack -G ZIP` in a Windows
# build writes batchtools-<version>-win64.zip, with one folder of the same
# name that holds the programs, their pages as text (when groff rendered
# them), changelog.txt and README.txt.

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)

# Text files as Windows shows them, with CR LF.
file(READ ${BATCHTOOLS_CHANGELOG} changelog)
file(READ ${CMAKE_CURRENT_LIST_DIR}/windows-readme.txt readme)
string(CONFIGURE "${readme}" readme @ONLY)
foreach(name changelog readme)
  string(REGEX REPLACE "\r?\n" "\r\n" ${name} "${${name}}")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/package/changelog.txt "${changelog}")
file(WRITE ${CMAKE_BINARY_DIR}/package/README.txt "${readme}")
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.txt ${CMAKE_BINARY_DIR}/package/README.txt
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)

if(BUILD_TESTING AND PACKAGE_TESTS)
  # The zip's contents, and its programs run on the samples.
  if(TOOL_GROFF)
    set(pages ON)
  else()
    set(pages OFF)
  endif()
  add_test(NAME package.zip
    COMMAND ${CMAKE_COMMAND}
      -D "CPACK=${CMAKE_CPACK_COMMAND}"
      -D "NAME=${PROJECT_NAME}-${PROJECT_VERSION}-win64"
      -D "VERSION=${PROJECT_VERSION}"
      -D "PAGES=${pages}"
      -D "EMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
      -D "SAMPLES=${CMAKE_SOURCE_DIR}/examples"
      -D "PROGRAMS=$<TARGET_FILE:brief>;$<TARGET_FILE:haircut>;$<TARGET_FILE:roads>"
      -D "SCRATCH=${CMAKE_BINARY_DIR}/package-test"
      -P ${CMAKE_CURRENT_LIST_DIR}/check_zip.cmake
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  if(WINE_PREFIX)
    set_tests_properties(package.zip PROPERTIES FIXTURES_REQUIRED wine)
  endif()
endif()
