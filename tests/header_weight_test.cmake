# Keeps the public headers light to include: each, included alone, may
# preprocess to at most MAX_RATIO_PERMILLE thousandths of the lines of <vector> plus
# <unordered_set>, the containers it builds on. Line counts do not depend on
# the machine's load; tools/compile-cost measures the time as well.
# With clang, and TRACE=ON, it checks as well that the compiled library keeps
# what it promises: built with ATTACK_BOOST_COMPILED_LIB, including
# attack_boost_fixed.hpp compiles none of the hash paths, which header-only
# compiles in every translation unit that includes it (updateBoost is a plain
# member function, whose body is compiled with the class). Line counts
# cannot see that; clang's -ftime-trace lists every function template that it
# instantiates.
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
  # Whether compiling source, with the flags that follow, instantiates the
  # hash paths' passes.
  function(compiles_hash_paths out source)
    get_filename_component(name "${source}" NAME_WE)
    execute_process(COMMAND ${CXX} ${STDLIB} -std=c++17 "-I${SOURCE_DIR}" ${ARGN} -c -ftime-trace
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

  compiles_hash_paths(header_only "${WORK_DIR}/attack_boost_fixed.cpp")
  compiles_hash_paths(compiled "${WORK_DIR}/attack_boost_fixed.cpp" -DATTACK_BOOST_COMPILED_LIB)
  if(NOT header_only)
    message(FATAL_ERROR "the trace of attack_boost_fixed.hpp, header-only, shows no hash paths: this check sees nothing")
  endif()
  if(compiled)
    message(FATAL_ERROR "built with ATTACK_BOOST_COMPILED_LIB, including attack_boost_fixed.hpp compiles the hash "
      "paths: the compiled library no longer makes the header light")
  endif()
  message(STATUS "attack_boost_fixed.hpp compiles the hash paths header-only, and none of them with ATTACK_BOOST_COMPILED_LIB")
endif()
