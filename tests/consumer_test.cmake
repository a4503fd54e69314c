# Builds and runs the consumer project against this one.
#   cmake -DMODE=<mode> -DSOURCE_DIR=... -DBINARY_DIR=... -DWORK_DIR=... -DCXX=... [-DCXXFLAGS=...]
#         -P consumer_test.cmake
# install:              a fresh install of the build; checks the install tree,
#                       then find_package(attack_boost COMPONENTS membership)
# unknown_component:    find_package with an unknown component must fail
# pkgconfig:            a plain compiler line with pkg-config --cflags attack_boost
# subdirectory:         add_subdirectory of the source tree
# subdirectory_install: the same, in a project that installs an export set of
#                       its own that links the library (ATTACK_BOOST_INSTALL=ON)
# fetchcontent:         FetchContent from the source tree's git repository, at
#                       its current commit
# compiled_install:     the project built with ATTACK_BOOST_COMPILED_LIB and
#                       installed: the archive and the package files under
#                       lib/, then find_package and pkg-config
# compiled_subdirectory: add_subdirectory with ATTACK_BOOST_COMPILED_LIB
# compiled_other_stdlib: the compiled library installed from this build's
#                       compiler, found by a project on another standard
#                       library (-DOTHER_CXX=... -DOTHER_CXXFLAGS=...), which
#                       must fail at configure time, naming both
# The compiled modes also build and run, with and without exceptions, a
# program that updates ids of every type through the library and through the
# templates, and the handles and every-path programs.

include("${CMAKE_CURRENT_LIST_DIR}/run_command.cmake")

function(install_fresh)
  run(${CMAKE_COMMAND} --install "${BINARY_DIR}" --prefix "${WORK_DIR}/prefix")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(consumer "${SOURCE_DIR}/tests/consumer")
set(configure ${CMAKE_COMMAND} -S "${consumer}" -B "${WORK_DIR}/build" -G Ninja -DCMAKE_CXX_COMPILER=${CXX}
  "-DCMAKE_CXX_FLAGS=${CXXFLAGS}")
separate_arguments(cxxflags UNIX_COMMAND "${CXXFLAGS}")
set(programs)
if(MODE MATCHES "^compiled_")
  set(programs "${SOURCE_DIR}/tests/compile_flags/every_id.cpp" "${SOURCE_DIR}/examples/handles.cpp"
    "${SOURCE_DIR}/tests/compile_flags/every_path.cpp")
  string(REPLACE ";" "|" programs_arg "${programs}")
  list(APPEND configure "-DCONSUMER_PROGRAMS=${programs_arg}")
endif()

if(MODE STREQUAL "install")
  install_fresh()
  set(prefix "${WORK_DIR}/prefix")
  foreach(file IN ITEMS
      include/attack_boost/membership/attack_boost_fixed.hpp
      include/attack_boost/membership/attack_boost_defective.hpp
      include/attack_boost/membership/version.hpp
      include/attack_boost/membership/detail/sets/passes.hpp
      share/pkgconfig/attack_boost.pc
      share/doc/attack_boost/LICENSE
      share/doc/attack_boost/README.md
      share/doc/attack_boost/CHANGELOG.md
      share/doc/attack_boost/api.md
      share/cmake/attack_boost/attack_boostConfig.cmake)
    if(NOT EXISTS "${prefix}/${file}")
      message(FATAL_ERROR "the install tree lacks ${file}")
    endif()
  endforeach()
  if(EXISTS "${prefix}/include/membership")
    message(FATAL_ERROR "headers were installed to the shared include/membership/")
  endif()
  run(${configure} -DCMAKE_PREFIX_PATH=${prefix} -DCONSUMER_COMPONENTS=membership)
elseif(MODE STREQUAL "unknown_component")
  install_fresh()
  execute_process(COMMAND ${configure} -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCONSUMER_COMPONENTS=bogus
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(status EQUAL 0 OR NOT out MATCHES "bogus")
    message(FATAL_ERROR "find_package accepted the unknown component 'bogus':\n${out}")
  endif()
  return()
elseif(MODE STREQUAL "pkgconfig")
  install_fresh()
  find_program(PKG_CONFIG pkg-config REQUIRED)
  set(ENV{PKG_CONFIG_PATH} "${WORK_DIR}/prefix/share/pkgconfig")
  execute_process(COMMAND ${PKG_CONFIG} --cflags attack_boost
    RESULT_VARIABLE status OUTPUT_VARIABLE cflags ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags attack_boost failed:\n${err}")
  endif()
  separate_arguments(cflags UNIX_COMMAND "${cflags}")
  file(MAKE_DIRECTORY "${WORK_DIR}/build")
  run(${CXX} ${cxxflags} -std=c++17 ${cflags} "${consumer}/main.cpp" -o "${WORK_DIR}/build/app")
  run("${WORK_DIR}/build/app")
  return()
elseif(MODE STREQUAL "subdirectory")
  run(${configure} -DATTACK_BOOST_SOURCE_DIR=${SOURCE_DIR})
elseif(MODE STREQUAL "fetchcontent")
  find_program(GIT git REQUIRED)
  execute_process(COMMAND ${GIT} -C "${SOURCE_DIR}" rev-parse HEAD
    RESULT_VARIABLE status OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(STATUS "the source tree is not a git repository: nothing to fetch, skipped")
    return()
  endif()
  run(${configure} -DATTACK_BOOST_GIT_REPOSITORY=${SOURCE_DIR} -DATTACK_BOOST_GIT_TAG=${commit})
elseif(MODE MATCHES "^compiled_(install|other_stdlib)$")
  set(prefix "${WORK_DIR}/prefix")
  run(${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/library" -G Ninja -DCMAKE_CXX_COMPILER=${CXX}
    "-DCMAKE_CXX_FLAGS=${CXXFLAGS}" -DCMAKE_BUILD_TYPE=Release -DATTACK_BOOST_COMPILED_LIB=ON
    -DATTACK_BOOST_BUILD_EXAMPLES=OFF)
  run(${CMAKE_COMMAND} --build "${WORK_DIR}/library" --target attack_boost_membership)
  run(${CMAKE_COMMAND} --install "${WORK_DIR}/library" --prefix "${prefix}")
  if(MODE STREQUAL "compiled_other_stdlib")
    execute_process(COMMAND ${CMAKE_COMMAND} -S "${consumer}" -B "${WORK_DIR}/other" -G Ninja
        -DCMAKE_CXX_COMPILER=${OTHER_CXX} "-DCMAKE_CXX_FLAGS=${OTHER_CXXFLAGS}" -DCMAKE_PREFIX_PATH=${prefix}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(status EQUAL 0 OR NOT out MATCHES "built[ \n]+against[ \n]+libstdc\\+\\+,[ \n]+and[ \n]+this[ \n]+project[ \n]+builds[ \n]+against[ \n]+libc\\+\\+")
      message(FATAL_ERROR "a project on libc++ must be refused at configure time, naming both libraries:\n${out}")
    endif()
    return()
  endif()
  foreach(file IN ITEMS lib/libattack_boost.a lib/cmake/attack_boost/attack_boostConfig.cmake
      lib/pkgconfig/attack_boost.pc include/attack_boost/membership/detail/compiled.hpp)
    if(NOT EXISTS "${prefix}/${file}")
      message(FATAL_ERROR "the compiled library's install tree lacks ${file}")
    endif()
  endforeach()
  # pkg-config: the macro and the library come with the flags.
  find_program(PKG_CONFIG pkg-config REQUIRED)
  set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs attack_boost
    RESULT_VARIABLE status OUTPUT_VARIABLE flags ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT flags MATCHES "-DATTACK_BOOST_COMPILED_LIB" OR NOT flags MATCHES "-lattack_boost")
    message(FATAL_ERROR "pkg-config --cflags --libs attack_boost gave '${flags}':\n${err}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  file(MAKE_DIRECTORY "${WORK_DIR}/pkgconfig")
  run(${CXX} ${cxxflags} -std=c++17 "${SOURCE_DIR}/tests/compile_flags/every_id.cpp" ${flags}
    -o "${WORK_DIR}/pkgconfig/every_id")
  run("${WORK_DIR}/pkgconfig/every_id")
  run(${configure} -DCMAKE_PREFIX_PATH=${prefix})
elseif(MODE STREQUAL "compiled_subdirectory")
  run(${configure} -DATTACK_BOOST_SOURCE_DIR=${SOURCE_DIR} -DATTACK_BOOST_COMPILED_LIB=ON)
elseif(MODE STREQUAL "subdirectory_install")
  run(${configure} -DATTACK_BOOST_SOURCE_DIR=${SOURCE_DIR} -DATTACK_BOOST_INSTALL=ON -DCONSUMER_INSTALL=ON)
  run(${CMAKE_COMMAND} --build "${WORK_DIR}/build")
  run(${CMAKE_COMMAND} --install "${WORK_DIR}/build" --prefix "${WORK_DIR}/prefix")
  if(NOT EXISTS "${WORK_DIR}/prefix/share/cmake/engine/engineTargets.cmake")
    message(FATAL_ERROR "the consumer's own export set was not installed")
  endif()
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
run(${CMAKE_COMMAND} --build "${WORK_DIR}/build")
run("${WORK_DIR}/build/app")
foreach(source IN LISTS programs)
  get_filename_component(name "${source}" NAME_WE)
  run("${WORK_DIR}/build/program_${name}")
  run("${WORK_DIR}/build/program_${name}_no_exceptions")
endforeach()
