# The single header, single_include/attack_boost/attack_boost.hpp:
#   MODE=current   it is what tools/make-single-header writes now;
#   MODE=programs  with it alone on the include path, in place of the
#                  membership/ headers, the consumer program, the compile
#                  matrix's programs and the examples build under the same
#                  flags and warnings as against the tree, and run; and each
#                  public header's standalone source builds under the strict
#                  warning sets.
#   cmake -DMODE=... -DSOURCE_DIR=... -DWORK_DIR=... [-DPYTHON=...]
#         [-DCXX=... -DFAMILY=gcc|clang -DSTDLIB=...] -P single_header_test.cmake

include("${CMAKE_CURRENT_LIST_DIR}/run_command.cmake")

set(single "${SOURCE_DIR}/single_include/attack_boost/attack_boost.hpp")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

if(MODE STREQUAL "current")
  run(${PYTHON} "${SOURCE_DIR}/tools/make-single-header" --output "${WORK_DIR}/attack_boost.hpp")
  file(READ "${WORK_DIR}/attack_boost.hpp" fresh)
  file(READ "${single}" committed)
  if(NOT fresh STREQUAL committed)
    message(FATAL_ERROR "single_include/attack_boost/attack_boost.hpp is stale: run tools/make-single-header")
  endif()
  return()
endif()

# A copy of source whose includes of the membership/ headers are one include
# of the single header.
function(single_header_copy source out)
  file(READ "${source}" text)
  string(REGEX REPLACE "#include <membership/[^>]+>\n" "#include <attack_boost/attack_boost.hpp>\n" text "${text}")
  get_filename_component(name "${source}" NAME)
  set(copy "${WORK_DIR}/${name}")
  file(WRITE "${copy}" "${text}")
  set(${out} "${copy}" PARENT_SCOPE)
endfunction()

set(include "-I${SOURCE_DIR}/single_include")
set(warnings -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror)
# The consumer program and the program that updates every id type, under the
# whole matrix; the rest as the project builds them.
set(matrix "-std=c++17" "-std=c++20" "-std=c++17 -fno-exceptions -fno-rtti" "-std=c++20 -fno-exceptions -fno-rtti")
foreach(source IN ITEMS tests/consumer/main.cpp tests/compile_flags/every_id.cpp
    tests/compile_flags/every_path.cpp examples/handles.cpp examples/aura_simulation.cpp
    examples/parallel_auras.cpp)
  single_header_copy("${SOURCE_DIR}/${source}" copy)
  get_filename_component(name "${source}" NAME_WE)
  # The whole matrix for the consumer's program; every id type at the two
  # ends of it (the other sets compile the same code the headers' own flag
  # checks already compile with every set).
  if(source MATCHES "main")
    set(flag_sets ${matrix})
  elseif(source MATCHES "every_id")
    set(flag_sets "-std=c++17" "-std=c++20 -fno-exceptions -fno-rtti")
  else()
    set(flag_sets "-std=c++20")
  endif()
  foreach(flags IN LISTS flag_sets)
    separate_arguments(args UNIX_COMMAND "${flags}")
    run(${CXX} ${STDLIB} ${args} ${warnings} -O1 -pthread ${include} "${copy}" -o "${WORK_DIR}/${name}")
    if(name STREQUAL "aura_simulation")
      run("${WORK_DIR}/${name}" 30)
    elseif(name STREQUAL "parallel_auras")
      run("${WORK_DIR}/${name}" 10 2)
    else()
      run("${WORK_DIR}/${name}")
    endif()
  endforeach()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/strict_warning_sets.cmake")
file(GLOB standalone "${SOURCE_DIR}/tests/standalone_*.cpp")
foreach(source IN LISTS standalone)
  single_header_copy("${source}" copy)
  foreach(standard IN ITEMS 17 20)
    run(${CXX} ${STDLIB} -std=c++${standard} ${strict_warnings} -Werror ${include} -fsyntax-only "${copy}")
  endforeach()
endforeach()
