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

include("${CMAKE_CURRENT_LIST_DIR}/run_command.cmake")

function(install_fresh)
  run(${CMAKE_COMMAND} --install "${BINARY_DIR}" --prefix "${WORK_DIR}/prefix")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(consumer "${SOURCE_DIR}/tests/consumer")
set(configure ${CMAKE_COMMAND} -S "${consumer}" -B "${WORK_DIR}/build" -G Ninja -DCMAKE_CXX_COMPILER=${CXX}
  "-DCMAKE_CXX_FLAGS=${CXXFLAGS}")
separate_arguments(cxxflags UNIX_COMMAND "${CXXFLAGS}")

if(MODE STREQUAL "install")
  install_fresh()
  set(prefix "${WORK_DIR}/prefix")
  foreach(file IN ITEMS
      include/attack_boost/membership/attack_boost_fixed.hpp
      include/attack_boost/membership/attack_boost_defective.hpp
      include/attack_boost/membership/version.hpp
      include/attack_boost/membership/detail/passes.hpp
      share/pkgconfig/attack_boost.pc
      share/doc/attack_boost/LICENSE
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
