# Each mistake of tests/compile_fail/mistakes.cpp, in a call or in an id type,
# must stop the build with one error, the static_assert that names it.
#   cmake -DCXX=<compiler> [-DSTDLIB=-stdlib=libc++] -DSOURCE_DIR=... -P compile_fail_test.cmake

# MISTAKE=<n>|what the one error must say
set(mistakes
  "1|candidates must be a contiguous range of ids"
  "2|candidates must be ids of the updater's own id type"
  "3|candidates must be ids of the updater's own id type"
  "4|the list must be a std::vector of the updater's own id type"
  "5|the list must be a std::vector of the updater's own id type"
  "6|the id type must not be const or volatile"
  "7|the report must be a BasicMembershipChanges of the updater's own id type"
  "8|candidates must be a contiguous range of ids"
  "9|the id type must be an object type"
  "10|ids must be their bits, with no padding and no floating point"
  "11|ids must be their bits, with no padding and no floating point"
  "12|ids must be 4 or 8 bytes, or name their key"
  "13|ids must be trivially copyable"
  "14|IdTraits<Id>::Key must be std::uint32_t or std::uint64_t"
  "15|ids must be their bits, with no padding and no floating point"
  "16|IdTraits<Id> must have a static function key(const Id&)"
  "17|IdTraits<Id> must name its Key"
  "18|IdTraits<Id> must have a static function key(const Id&)"
  "19|IdTraits<Id>::key must return a Key"
  "20|IdTraits<Id>::key must be noexcept"
  "21|ids with an attack_boost::IdTraits key must be aligned to 8 bytes at most"
  "22|built with ATTACK_BOOST_COMPILED_LIB"
  "23|ids must be trivially copyable"
  "24|ids must be their bits, with no padding and no floating point"
  "25|ids must be their bits, with no padding and no floating point"
  "26|ids must be 4 or 8 bytes, or name their key"
  "27|ids must be 4 or 8 bytes, or name their key"
  "28|the id type must not be const or volatile"
  "29|the report must be a BasicMembershipChanges of the updater's own id type"
  "30|built with ATTACK_BOOST_COMPILED_LIB"
  "31|built with ATTACK_BOOST_COMPILED_LIB"
  "32|built with ATTACK_BOOST_COMPILED_LIB")

set(failures "")
foreach(entry IN LISTS mistakes)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} number)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${entry}" ${from} -1 expected)
  execute_process(COMMAND ${CXX} ${STDLIB} -std=c++17 -fsyntax-only "-I${SOURCE_DIR}" -DMISTAKE=${number}
      "${SOURCE_DIR}/tests/compile_fail/mistakes.cpp"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX MATCHALL "error: [^\n]*" errors "${out}")
  list(LENGTH errors count)
  string(FIND "${errors}" "${expected}" found)
  if(status EQUAL 0 OR NOT count EQUAL 1 OR found EQUAL -1)
    string(APPEND failures "mistake ${number}: expected one error saying \"${expected}\", got ${count}:\n${out}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH mistakes total)
message(STATUS "each of the ${total} mistakes stops the build with the one error that names it")
