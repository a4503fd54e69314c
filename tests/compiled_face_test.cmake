# Built with ATTACK_BOOST_COMPILED_LIB, a translation unit that calls update
# holds none of the engines' code: it calls the library's.
#   cmake -DCXX=... [-DSTDLIB=-stdlib=libc++] -DNM=... -DSOURCE_DIR=... -DWORK_DIR=... -P compiled_face_test.cmake

include("${CMAKE_CURRENT_LIST_DIR}/run_command.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(object "${WORK_DIR}/use_site.o")
run(${CXX} ${STDLIB} -std=c++17 -O2 -DATTACK_BOOST_COMPILED_LIB "-I${SOURCE_DIR}" -c
  "${SOURCE_DIR}/tests/compile_cost/use_site.cpp" -o "${object}")
execute_process(COMMAND ${NM} -C "${object}" RESULT_VARIABLE status OUTPUT_VARIABLE symbols)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${object}")
endif()
if(NOT symbols MATCHES " U [^\n]*compiledFrameUpdate")
  message(FATAL_ERROR "the translation unit does not call the library's update:\n${symbols}")
endif()
# Defined symbols of the engines: the passes, the table's insertions and
# compaction, the commit of the result.
string(REGEX MATCHALL "[^\n]* [TtWw] [^\n]*(frameUpdate|scanFrame|tableFrame|insertAll|insertPasses|compact|Commit)[^\n]*"
  engine "${symbols}")
if(engine)
  string(REPLACE ";" "\n" engine "${engine}")
  message(FATAL_ERROR "the translation unit compiled engine code itself:\n${engine}")
endif()
