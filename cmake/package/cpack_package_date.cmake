# The date of cpack's package files, read by cpack as it starts
# (CPACK_PROJECT_CONFIG_FILE). Without
# SOURCE_DATE_EPOCH in the environment, the package's files get the date of
# the newest changelog entry, as a Debian package build gives them, so that
# two packages made from one source are the same bytes.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_BATCHTOOLS_DATE_EPOCH}")
endif()
