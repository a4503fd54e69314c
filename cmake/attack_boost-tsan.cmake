# attack_boost_add_tsan_test(<test> <target> <source> [args...]): <target>,
# built from <source> under ThreadSanitizer, and the CTest <test> that runs it
# with the args, where the compiler links ThreadSanitizer and the build is
# under no other sanitizer (they do not combine); elsewhere nothing. A race
# reported fails the test, not only a crash.
include(CheckCXXSourceCompiles)

function(attack_boost_add_tsan_test test target source)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    return()
  endif()
  set(CMAKE_REQUIRED_FLAGS -fsanitize=thread)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=thread)
  check_cxx_source_compiles("int main() { return 0; }" ATTACK_BOOST_HAVE_TSAN)
  if(NOT ATTACK_BOOST_HAVE_TSAN)
    return()
  endif()
  find_package(Threads REQUIRED)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE attack_boost::membership attack_boost_warnings Threads::Threads)
  target_compile_options(${target} PRIVATE -fsanitize=thread -g -O1)
  target_link_options(${target} PRIVATE -fsanitize=thread)
  add_test(NAME ${test} COMMAND ${target} ${ARGN})
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 exitcode=66")
endfunction()
