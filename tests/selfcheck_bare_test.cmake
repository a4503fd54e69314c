# The README's self-check command as a machine with only a compiler, CMake and
# Ninja runs it: the release preset, configured into a scratch directory with
# GoogleTest and Google Benchmark hidden, must build and run the program.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DRUN_SELFCHECK=<run_selfcheck.cmake> -P selfcheck_bare_test.cmake

include("${CMAKE_CURRENT_LIST_DIR}/run_command.cmake")
# The presets are found in the source tree.
set(RUN_IN "${SOURCE_DIR}")

file(REMOVE_RECURSE "${WORK_DIR}")
run(${CMAKE_COMMAND} --preset release -B "${WORK_DIR}"
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
run(${CMAKE_COMMAND} --build "${WORK_DIR}" --target test_attack_boost_lookup)
run(${CMAKE_COMMAND} -DPROGRAM=${WORK_DIR}/test_attack_boost_lookup -DEXPECT=pass -P "${RUN_SELFCHECK}")
