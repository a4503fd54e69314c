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
execute_process(COMMAND "${WORK_DIR}/default" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "^attack_boost: ${message}\n$")
  message(FATAL_ERROR "the default hook must print one line naming the failure and abort; "
    "it exited with ${status}, stderr:\n${err}")
endif()

run(${CXX} ${STDLIB} -std=c++17 -fno-exceptions -O1 -DGAME_HOOK "-I${SOURCE_DIR}" "${source}" -o "${WORK_DIR}/game")
execute_process(COMMAND "${WORK_DIR}/game" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 3 OR NOT out MATCHES "^the game's hook: ${message}\n$" OR NOT err STREQUAL "")
  message(FATAL_ERROR "the game's hook must be called instead; it exited with ${status}, "
    "stdout:\n${out}\nstderr:\n${err}")
endif()
message(STATUS "without exceptions a failure goes to the default hook, or to the game's")
