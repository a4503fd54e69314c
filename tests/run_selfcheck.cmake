# Runs the self-check program as a process and checks what it writes.
#   cmake -DPROGRAM=<path> -DEXPECT=pass|fail -P run_selfcheck.cmake
# pass: exit status 0 and exactly the five report lines on standard output.
# fail: abnormal end, the failed condition on standard error, no closing line.

execute_process(
  COMMAND "${PROGRAM}" --ignored-argument another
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
elseif(EXPECT STREQUAL "fail")
  if(status MATCHES "^[0-9]+$")
    fail("the self-check ended normally; it must abort")
  endif()
  if(NOT err MATCHES "defResult == fixResult")
    fail("standard error does not name the failed condition")
  endif()
  if(NOT out STREQUAL "${banner}\ntest_correctness... ")
    fail("standard output must stop after the failed check's unfinished line")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be pass or fail")
endif()
