# Compiles each public header alone under the strict warning sets that
# engines build with, warnings as errors:
#   g++:     -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
#            -Wold-style-cast -Wuseless-cast -Wcast-align -Wdouble-promotion
#   clang++: -Weverything, less the C++98-compatibility and padding families
#   cmake -DCXX=<compiler> -DFAMILY=gcc|clang [-DSTDLIB=-stdlib=libc++] -DHEADERS=a,b,...
#         -DSOURCE_DIR=... -DWORK_DIR=...
#         -P strict_warnings_test.cmake

include("${CMAKE_CURRENT_LIST_DIR}/run_command.cmake")

if(FAMILY STREQUAL "gcc")
  set(warnings -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wold-style-cast
    -Wuseless-cast -Wcast-align -Wdouble-promotion)
else()
  set(warnings -Weverything -Wno-c++98-compat -Wno-c++98-compat-pedantic -Wno-padded)
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# Each header's standalone source includes it alone and calls what is
# compiled only where it is called.
foreach(standard IN ITEMS 17 20)
  string(REPLACE "," ";" headers "${HEADERS}")
  foreach(header IN LISTS headers)
    set(source "${SOURCE_DIR}/tests/standalone_${header}.cpp")
    run(${CXX} ${STDLIB} -std=c++${standard} ${warnings} -Werror "-I${SOURCE_DIR}" -fsyntax-only "${source}")
  endforeach()
endforeach()
