# The README's code must be the project's own, verbatim, so that what a reader
# pastes is what CTest builds and runs: its usage example is
# tests/consumer/main.cpp, and its handles example is examples/handles.cpp.
#   cmake -DSOURCE_DIR=... -P readme_example_test.cmake

file(READ "${SOURCE_DIR}/README.md" readme)

# The ```cpp block after the marker line.
function(readme_block marker out)
  set(line "<!-- ${marker} -->\n```cpp\n")
  string(FIND "${readme}" "${line}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "README.md has no line '<!-- ${marker} -->' before a ```cpp block")
  endif()
  string(LENGTH "${line}" marker_length)
  math(EXPR start "${start} + ${marker_length}")
  string(SUBSTRING "${readme}" ${start} -1 rest)
  string(FIND "${rest}" "```" end)
  string(SUBSTRING "${rest}" 0 ${end} block)
  set(${out} "${block}" PARENT_SCOPE)
endfunction()

file(READ "${SOURCE_DIR}/tests/consumer/main.cpp" example)
readme_block("the block below is tests/consumer/main.cpp" block)
if(NOT block STREQUAL example)
  message(FATAL_ERROR "the README's example differs from tests/consumer/main.cpp:\n--- README:\n${block}--- main.cpp:\n${example}")
endif()

file(READ "${SOURCE_DIR}/examples/handles.cpp" example)
readme_block("the block below is examples/handles.cpp" block)
if(NOT block STREQUAL example)
  message(FATAL_ERROR "the README's handles example differs from examples/handles.cpp:\n--- README:\n${block}--- example:\n${example}")
endif()
