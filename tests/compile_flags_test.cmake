# Compiles the headers as a game's build would and runs what it built.
#   cmake -DCXX=<compiler> [-DSTDLIB=-stdlib=libc++] -DSOURCE_DIR=... -DWORK_DIR=... -P compile_flags_test.cmake
# C++17 and C++20, with and without exceptions and RTTI, with warnings as
# errors: the README's examples, a program that takes every path and one
# that updates ids of every type must build and run. As C++14 the headers must stop the build with one error, which
# names the standard they need.

include("${CMAKE_CURRENT_LIST_DIR}/run_command.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(sources "${SOURCE_DIR}/tests/consumer/main.cpp" "${SOURCE_DIR}/tests/compile_flags/every_path.cpp"
  "${SOURCE_DIR}/tests/compile_flags/every_id.cpp" "${SOURCE_DIR}/examples/handles.cpp")
set(warnings -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror)

foreach(flags IN ITEMS "-std=c++17" "-std=c++20" "-std=c++17 -fno-exceptions -fno-rtti"
    "-std=c++20 -fno-exceptions -fno-rtti")
  separate_arguments(args UNIX_COMMAND "${flags}")
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME_WE)
    set(program "${WORK_DIR}/${name}")
    run(${CXX} ${STDLIB} ${args} ${warnings} -O1 "-I${SOURCE_DIR}" "${source}" -o "${program}")
    run("${program}")
  endforeach()
endforeach()

execute_process(COMMAND ${CXX} ${STDLIB} -std=c++14 "-I${SOURCE_DIR}" -fsyntax-only "${SOURCE_DIR}/tests/consumer/main.cpp"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REGEX MATCHALL "error: [^\n]*" errors "${out}")
list(LENGTH errors error_count)
if(status EQUAL 0 OR NOT error_count EQUAL 1 OR NOT errors MATCHES "need C\\+\\+17 or later")
  message(FATAL_ERROR "as C++14 the build must stop with one error that names C++17; it gave ${error_count}:\n${out}")
endif()
