# The README's usage example must be tests/consumer/main.cpp, verbatim, so that
# what a reader pastes is what CTest builds and runs.
#   cmake -DSOURCE_DIR=... -P readme_example_test.cmake

file(READ "${SOURCE_DIR}/README.md" readme)
file(READ "${SOURCE_DIR}/tests/consumer/main.cpp" example)
set(marker "<!-- the block below is tests/consumer/main.cpp -->\n```cpp\n")
string(FIND "${readme}" "${marker}" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README.md has no line '<!-- the block below is tests/consumer/main.cpp -->' before a ```cpp block")
endif()
string(LENGTH "${marker}" marker_length)
math(EXPR start "${start} + ${marker_length}")
string(SUBSTRING "${readme}" ${start} -1 rest)
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} block)
if(NOT block STREQUAL example)
  message(FATAL_ERROR "the README's example differs from tests/consumer/main.cpp:\n--- README:\n${block}--- main.cpp:\n${example}")
endif()
