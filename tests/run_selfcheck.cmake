# Runs the self-check program as a process and checks what it writes.
#   cmake -DPROGRAM=<path> -DEXPECT=pass|correctness|performance [-DEMULATOR=<qemu or wine>]
#         [-DWINDOWS=ON] -P run_selfcheck.cmake
# pass: exit status 0 and exactly the five report lines on standard output.
# correctness, performance: an abnormal end in that check, its failed condition
# on standard error, and standard output cut off after the check's heading.
# On Windows abort() ends a program with status 3, and the C runtime's
# assertion report names the condition, the file and the line, not the
# function.

execute_process(
  COMMAND ${EMULATOR} "${PROGRAM}" --ignored-argument another
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)

function(fail message)
  message(FATAL_ERROR "${message}\n--- exit: ${status}\n--- stdout:\n${out}\n--- stderr:\n${err}")
endfunction()

set(banner "=== corvantis-0001: Attack boost unit membership O(C*B) -> O(C+B) ===")

if(EXPECT STREQUAL "pass")
  if(NOT status STREQUAL "0")
    fail("the self-check did not exit with status 0")
  endif()
  set(figure "[0-9]+\\.[0-9]")
  set(timing "test_performance\\.\\.\\. defective=${figure}ms fixed=${figure}ms ratio=(${figure}|inf)x PASS")
  string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" bannerPattern "${banner}")
  set(pattern "^${bannerPattern}\ntest_correctness\\.\\.\\. PASS\ntest_empty_candidates\\.\\.\\. PASS\n${timing}\nAll tests passed\\.\n$")
  if(NOT out MATCHES "${pattern}")
    fail("standard output is not the five report lines")
  endif()
elseif(EXPECT MATCHES "^(correctness|performance)$")
  if(WINDOWS AND NOT status STREQUAL "3")
    fail("the self-check did not abort (status 3 on Windows)")
  elseif(NOT WINDOWS AND status MATCHES "^[0-9]+$")
    fail("the self-check ended normally; it must abort")
  endif()
  if(EXPECT STREQUAL "correctness")
    set(condition "defResult == fixResult")
    set(function "void test_correctness()")
    set(expected_out "${banner}\ntest_correctness... ")
  else()
    set(condition "fixResult == expected")
    set(function "void test_performance()")
    set(expected_out "${banner}\ntest_correctness... PASS\ntest_empty_candidates... PASS\ntest_performance... ")
  endif()
  string(FIND "${err}" "${condition}" at_condition)
  string(FIND "${err}" "${function}" at_function)
  if(WINDOWS)
    set(at_function 0)
  endif()
  if(at_condition EQUAL -1 OR at_function EQUAL -1)
    fail("standard error does not name the failed condition '${condition}' in '${function}'")
  endif()
  if(NOT out STREQUAL "${expected_out}")
    fail("standard output must stop after the failed check's unfinished line")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be pass, correctness or performance")
endif()
