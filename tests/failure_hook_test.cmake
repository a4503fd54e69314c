# Built without exceptions, a failure calls ATTACK_BOOST_ON_FAILURE: by
# default one line on stderr that names it, then abort; a game's own hook,
# defined before the headers, instead.
#   cmake -DCXX=<compiler> [-DSTDLIB=-stdlib=libc++] -DSOURCE_DIR=... -DWORK_DIR=... -P failure_hook_test.cmake

include("${CMAKE_CURRENT_LIST_DIR}/run_command.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(source "${SOURCE_DIR}/tests/failure_hook/main.cpp")
set(message "reserve\\(\\) for more ids than a std::vector can hold")

run(${CXX} ${STDLIB} -std=c++17 -fno-exceptions -O1 "-I${SOURCE_DIR}" "${source}" -o "${WORK_DIR}/default")
run(${CXX} ${STDLIB} -std=c++17 -fno-exceptions -O1 -DGAME_HOOK "-I${SOURCE_DIR}" "${source}" -o "${WORK_DIR}/game")
# Every size check the library makes: the updater's and the report's.
foreach(failure updater report report-edge report-sum)
  execute_process(COMMAND "${WORK_DIR}/default" ${failure} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0 OR NOT err MATCHES "^attack_boost: ${message}\n$")
    message(FATAL_ERROR "${failure}: the default hook must print one line naming the failure and abort; "
      "it exited with ${status}, stderr:\n${err}")
  endif()
  execute_process(COMMAND "${WORK_DIR}/game" ${failure} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 3 OR NOT out MATCHES "^the game's hook: ${message}\n$" OR NOT err STREQUAL "")
    message(FATAL_ERROR "${failure}: the game's hook must be called instead; it exited with ${status}, "
      "stdout:\n${out}\nstderr:\n${err}")
  endif()
endforeach()
message(STATUS "without exceptions every size failure goes to the default hook, or to the game's")
