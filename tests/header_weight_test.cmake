# Keeps the public headers light to include: each, included alone, may
# preprocess to at most MAX_RATIO_PERMILLE thousandths of the lines of <vector> plus
# <unordered_set>, the containers it builds on. Line counts do not depend on
# the machine's load; tools/compile-cost measures the time as well.
#   cmake -DCXX=<compiler> [-DSTDLIB=-stdlib=libc++] -DHEADERS=a,b,... -DSOURCE_DIR=...
#         -DWORK_DIR=... -DMAX_RATIO_PERMILLE=1450
#         -P header_weight_test.cmake

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(preprocessed_lines out source)
  execute_process(COMMAND ${CXX} ${STDLIB} -std=c++17 "-I${SOURCE_DIR}" -E "${source}"
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "preprocessing ${source} failed:\n${err}")
  endif()
  string(REGEX MATCHALL "\n" newlines "${text}")
  list(LENGTH newlines count)
  set(${out} ${count} PARENT_SCOPE)
endfunction()

file(WRITE "${WORK_DIR}/containers.cpp" "#include <vector>\n#include <unordered_set>\n")
preprocessed_lines(base "${WORK_DIR}/containers.cpp")

string(REPLACE "," ";" headers "${HEADERS}")
foreach(header IN LISTS headers)
  file(WRITE "${WORK_DIR}/${header}.cpp" "#include <membership/${header}.hpp>\n")
  preprocessed_lines(lines "${WORK_DIR}/${header}.cpp")
  math(EXPR permille "${lines} * 1000 / ${base}")
  message(STATUS "${header}.hpp: ${lines} lines, ${permille} per mille of <vector> + <unordered_set> (${base})")
  math(EXPR limit "${base} * ${MAX_RATIO_PERMILLE} / 1000")
  if(lines GREATER limit)
    message(FATAL_ERROR "${header}.hpp preprocesses to ${lines} lines, more than ${limit}")
  endif()
endforeach()
