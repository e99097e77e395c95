# pellox_read_news on NEWS files: the newest release is the version and date,
# every release keeps its items, and a file that breaks the format fails.
# Run: cmake -DSOURCE_DIR=... -DDATA_DIR=... -DWORK_DIR=... -P NewsTest.cmake
include("${SOURCE_DIR}/cmake/PelloxRelease.cmake")

if(NEWS)  # one file read in a process of its own, for the failing cases
  pellox_read_news("${NEWS}")
  return()
endif()

function(expect name value)
  if(NOT "${${name}}" STREQUAL "${value}")
    message(FATAL_ERROR "${name} is \"${${name}}\", not \"${value}\"")
  endif()
endfunction()

pellox_read_news("${DATA_DIR}/NEWS-two")
expect(PELLOX_VERSION "1.2.3.4")
expect(PELLOX_RELEASE_DATE "2027-03-05")
expect(PELLOX_RELEASES "1.2.3.4 2027-03-05;1.0 2017-10-10")
expect(PELLOX_RELEASE_ITEMS_1.2.3.4 "Reads <tags> & ampersands as text.;A second item.")
expect(PELLOX_RELEASE_ITEMS_1.0 "The first one.")

set(long "")
foreach(i RANGE 73)
  string(APPEND long "x")
endforeach()
set(bad_cases
  "no release at all|# only a comment\n|names no release"
  "a release without items|1.0 2017-10-10\n\n0.9 2016-01-01\n  Old.\n|says nothing about itself"
  "a date that is no date|1.0 10.10.2017\n  Item.\n|not a release line"
  "an item before any release|  Item.\n1.0 2017-10-10\n  Item.\n|not a release line"
  "a part above 255|1.256 2017-10-10\n  Item.\n|above 255"
  "an item too long|1.0 2017-10-10\n  ${long}\n|longer than 72")
foreach(case IN LISTS bad_cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 what)
  list(GET case 1 text)
  list(GET case 2 message)
  string(REPLACE "\\n" "\n" text "${text}")
  file(WRITE "${WORK_DIR}/NEWS-bad" "${text}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${SOURCE_DIR} -DNEWS=${WORK_DIR}/NEWS-bad
                          -P "${CMAKE_CURRENT_LIST_FILE}"
    RESULT_VARIABLE result ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")  # cmake wraps its messages
  if(result EQUAL 0 OR NOT err MATCHES "${message}")
    message(FATAL_ERROR "${what}: exit ${result}, wanted a failure saying \"${message}\":\n${err}")
  endif()
endforeach()
