include("${CMAKE_CURRENT_LIST_DIR}/attack_boostTargets.cmake")
