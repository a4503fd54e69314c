# Keeps the public headers light to include: each, included alone, may
# preprocess to at most MAX_RATIO_PERMILLE thousandths of the lines of <vector> plus
# <unordered_set>, the containers it builds on. Line counts do not depend on
# the machine's load; tools/compile-cost measures the time as well.
# With clang, and TRACE=ON, it checks as well that including
# attack_boost_fixed.hpp leaves the hash paths uncompiled: updateBoost is a
# member of a class template, compiled in the translation units that call it,
# which line counts cannot see. Clang's -ftime-trace lists every function
# template that it instantiates.
#   cmake -DCXX=<compiler> [-DSTDLIB=-stdlib=libc++] -DHEADERS=a,b,... -DSOURCE_DIR=...
#         -DWORK_DIR=... -DMAX_RATIO_PERMILLE=1300 [-DTRACE=ON]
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

if(TRACE)
  # Whether compiling source instantiates the hash paths' passes.
  function(compiles_hash_paths out source)
    get_filename_component(name "${source}" NAME_WE)
    execute_process(COMMAND ${CXX} ${STDLIB} -std=c++17 "-I${SOURCE_DIR}" -c -ftime-trace
        -ftime-trace-granularity=0 "${source}" -o "${WORK_DIR}/${name}.o"
      RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "compiling ${source} failed:\n${err}")
    endif()
    file(READ "${WORK_DIR}/${name}.json" trace)
    string(REGEX MATCH "\"name\":\"InstantiateFunction\",\"args\":{\"detail\":\"[^\"]*hashPasses<"
      found "${trace}")
    if(found)
      set(${out} TRUE PARENT_SCOPE)
    else()
      set(${out} FALSE PARENT_SCOPE)
    endif()
  endfunction()

  compiles_hash_paths(alone "${WORK_DIR}/attack_boost_fixed.cpp")
  compiles_hash_paths(called "${SOURCE_DIR}/tests/standalone_attack_boost_fixed.cpp")
  if(NOT called)
    message(FATAL_ERROR "the trace of a call to updateBoost shows no hash paths: this check sees nothing")
  endif()
  if(alone)
    message(FATAL_ERROR "including attack_boost_fixed.hpp compiles the hash paths: every translation unit "
      "that includes it pays for them")
  endif()
  message(STATUS "attack_boost_fixed.hpp, included alone, compiles none of the hash paths")
endif()
