# run(<command> [args...]): runs a command from a CTest script, in the
# directory RUN_IN if that is set, and stops the script with the command's
# output if it fails.
function(run)
  if(DEFINED RUN_IN)
    set(directory WORKING_DIRECTORY "${RUN_IN}")
  endif()
  execute_process(COMMAND ${ARGN} ${directory} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}\n${out}")
  endif()
endfunction()
