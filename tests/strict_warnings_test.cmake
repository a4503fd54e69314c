# Compiles each public header alone under the strict warning sets that
# engines build with (strict_warning_sets.cmake), warnings as errors, and the
# updater on every kind of id type (every_kind.cpp, examples/entities.cpp),
# those also compiled at -O3:
#   cmake -DCXX=<compiler> -DFAMILY=gcc|clang [-DSTDLIB=-stdlib=libc++] -DHEADERS=a,b,...
#         -DSOURCE_DIR=... -DWORK_DIR=...
#         -P strict_warnings_test.cmake

include("${CMAKE_CURRENT_LIST_DIR}/run_command.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/strict_warning_sets.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# Each header's standalone source includes it alone and calls what is
# compiled only where it is called.
foreach(standard IN ITEMS 17 20)
  string(REPLACE "," ";" headers "${HEADERS}")
  foreach(header IN LISTS headers)
    set(source "${SOURCE_DIR}/tests/standalone_${header}.cpp")
    run(${CXX} ${STDLIB} -std=c++${standard} ${strict_warnings} -Werror "-I${SOURCE_DIR}" -fsyntax-only "${source}")
  endforeach()
  # Compiled, and at -O3 for C++20: some warnings (g++'s maybe-uninitialized)
  # come only from the optimizer, as a game's release build meets them.
  if(standard EQUAL 20)
    set(mode -O3 -c -o "${WORK_DIR}/object.o")
  else()
    set(mode -fsyntax-only)
  endif()
  foreach(source IN ITEMS tests/compile_flags/every_kind.cpp examples/entities.cpp)
    run(${CXX} ${STDLIB} -std=c++${standard} ${strict_warnings} -Werror "-I${SOURCE_DIR}" ${mode}
      "${SOURCE_DIR}/${source}")
  endforeach()
endforeach()
