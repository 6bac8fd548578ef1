# The facts that the Debian source package and CMake's packaging share, each
# read from the one place it lives in debian/, at configure time (included
# before project(), which takes the version from here):
#
#   BATCHTOOLS_VERSION       the newest entry's version in debian/changelog
#   BATCHTOOLS_DATE_EPOCH    that entry's date, in seconds since 1970
#   BATCHTOOLS_CHANGELOG     the changelog file
#   BATCHTOOLS_MAINTAINER    Maintainer, Section and Priority of debian/control
#   BATCHTOOLS_SECTION
#   BATCHTOOLS_PRIORITY
#   BATCHTOOLS_SUMMARY       the package's Description: its first line, and the
#   BATCHTOOLS_DESCRIPTION   lines below it as plain text (" ." an empty line)

function(read_debian_facts)
  cmake_path(SET debian NORMALIZE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../debian")
  set(BATCHTOOLS_CHANGELOG ${debian}/changelog)
  set(control_file ${debian}/control)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BATCHTOOLS_CHANGELOG} ${control_file})

  # The newest entry: "batchtools (<version>) <distribution>; urgency=<urgency>",
  # and its trailer " -- <maintainer>  <day>, <dd> <Mon> <yyyy> <hh:mm:ss> <+zzzz>".
  file(STRINGS ${BATCHTOOLS_CHANGELOG} heading LIMIT_COUNT 1)
  if(NOT heading MATCHES "^batchtools \\(([0-9]+(\\.[0-9]+)*)\\) ")
    message(FATAL_ERROR "debian/changelog: the first line '${heading}' does not give a version of numbers "
      "and dots (CMake's project version) for batchtools")
  endif()
  set(BATCHTOOLS_VERSION ${CMAKE_MATCH_1})
  file(STRINGS ${BATCHTOOLS_CHANGELOG} trailers REGEX "^ -- ")
  list(GET trailers 0 trailer)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT trailer MATCHES "  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "debian/changelog: no date in the form 'Mon, 21 Dec 2026 12:00:00 +0000' in '${trailer}'")
  endif()
  set(parts day month year hour minute second zone_sign zone_hours zone_minutes)
  set(index 1)
  foreach(part IN LISTS parts)
    set(${part} "${CMAKE_MATCH_${index}}")
    math(EXPR index "${index} + 1")
  endforeach()
  list(FIND months ${month} month)
  # Days since 1970-01-01 of a proleptic Gregorian date, with the year counted
  # from March so that the leap day comes last.
  math(EXPR month "${month} + 1")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR BATCHTOOLS_DATE_EPOCH
    "${days} * 86400 + ${hour} * 3600 + ${minute} * 60 + ${second} - (${zone_sign}1) * (${zone_hours} * 3600 + ${zone_minutes} * 60)")

  # debian/control: the source paragraph's fields, and the binary package's
  # Description.
  file(READ ${control_file} control)
  foreach(field Maintainer Section Priority)
    if(NOT control MATCHES "(^|\n)${field}: *([^\n]*[^ \n])")
      message(FATAL_ERROR "debian/control has no ${field} field")
    endif()
    string(TOUPPER "BATCHTOOLS_${field}" variable)
    set(${variable} "${CMAKE_MATCH_2}")
  endforeach()
  if(NOT control MATCHES "\nDescription: *([^\n]*[^ \n])((\n [^\n]*)*)")
    message(FATAL_ERROR "debian/control has no Description field")
  endif()
  set(BATCHTOOLS_SUMMARY "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^\n" "" BATCHTOOLS_DESCRIPTION "${CMAKE_MATCH_2}")
  string(REGEX REPLACE "(^|\n) " "\\1" BATCHTOOLS_DESCRIPTION "${BATCHTOOLS_DESCRIPTION}")
  string(REGEX REPLACE "(^|\n)\\.(\n|$)" "\\1\\2" BATCHTOOLS_DESCRIPTION "${BATCHTOOLS_DESCRIPTION}")

  foreach(fact IN ITEMS VERSION DATE_EPOCH CHANGELOG MAINTAINER SECTION PRIORITY SUMMARY DESCRIPTION)
    set(BATCHTOOLS_${fact} "${BATCHTOOLS_${fact}}" PARENT_SCOPE)
  endforeach()
endfunction()
read_debian_facts()
