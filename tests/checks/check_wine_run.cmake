# cmake -D WINE_RUN=<tools/wine-run> -D SCRATCH=<folder> -P check_wine_run.cmake
# Holds tools/wine-run's second start to what it is for: a run that leaves no
# trace is started again, up to twice, and each such start is logged; a run
# that leaves any trace (a line on standard error or output, an output file)
# ends as it ended, a failure as a failure. Wine is played by a script that
# ends its first starts without a trace and then does what the case says.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(fake_wine "${SCRATCH}/wine")
file(WRITE "${fake_wine}" [=[#!/bin/sh
[ "$1" = wineboot ] && exit 0
starts=$(($(cat starts 2> /dev/null || echo 0) + 1))
echo "$starts" > starts
[ "$starts" -le "$TRACELESS" ] && exit 1
case "$THEN" in
  answer) printf 'answer\r\n' > brief.out; exit 0 ;;
  refusal) echo "brief: brief.in: input limit violated" >&2; exit 1 ;;
  created) : > brief.out; exit 1 ;;
  said) echo "[  FAILED  ] a test"; exit 1 ;;
esac
exit 1
]=])
file(WRITE "${SCRATCH}/wineserver" "#!/bin/sh\nexit 0\n")
file(CHMOD "${fake_wine}" "${SCRATCH}/wineserver" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# name | traceless starts | then | an old brief.out | status | starts | logged
set(cases
  "two starts without a trace, then an answer|2|answer|no|0|3|2"
  "three starts without a trace fail|3|answer|no|1|3|2"
  "a refusal's line is a trace|0|refusal|no|1|1|0"
  "an output file created is a trace|0|created|no|1|1|0"
  "standard output is a trace|0|said|no|1|1|0"
  "an old output file cannot tell|1|answer|yes|1|1|0")
set(failures "")
set(number 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 traceless)
  list(GET fields 2 then)
  list(GET fields 3 old)
  list(GET fields 4 expected_status)
  list(GET fields 5 expected_starts)
  list(GET fields 6 expected_logged)
  math(EXPR number "${number} + 1")
  set(work "${SCRATCH}/${number}")
  file(MAKE_DIRECTORY "${work}")
  if(old)
    file(WRITE "${work}/brief.out" "an earlier answer\r\n")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "WINE=${fake_wine}" "WINESERVER=${SCRATCH}/wineserver"
      "TRACELESS=${traceless}" "THEN=${then}" sh "${WINE_RUN}" "${work}/prefix" "${work}/brief.exe"
    WORKING_DIRECTORY "${work}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ "${work}/starts" starts)
  string(STRIP "${starts}" starts)
  set(logged 0)
  if(EXISTS "${work}/prefix/retries.log")
    file(STRINGS "${work}/prefix/retries.log" lines)
    list(LENGTH lines logged)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINE=${fake_wine}" "WINESERVER=${SCRATCH}/wineserver" sh "${WINE_RUN}" "${work}/prefix" --stop
    OUTPUT_VARIABLE stopped)
  set(shown "")
  if(then STREQUAL "refusal" AND NOT err STREQUAL "brief: brief.in: input limit violated\n")
    set(shown ", standard error \"${err}\"")
  elseif(then STREQUAL "said" AND NOT out STREQUAL "[  FAILED  ] a test\n")
    set(shown ", standard output \"${out}\"")
  endif()
  if(NOT status STREQUAL expected_status OR NOT starts STREQUAL expected_starts OR NOT logged STREQUAL expected_logged
     OR NOT stopped MATCHES "^wine-run: ${expected_logged} starts without a trace started again" OR shown)
    string(APPEND failures "\n  ${name}: status ${status} (expected ${expected_status}), ${starts} starts (expected "
      "${expected_starts}), ${logged} logged (expected ${expected_logged}), --stop said \"${stopped}\"${shown}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "wine-run's second starts:${failures}")
endif()
list(LENGTH cases count)
message(STATUS "wine-run started again only the runs that left no trace, in ${count} cases")
