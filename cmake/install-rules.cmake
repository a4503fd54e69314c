include(CMakePackageConfigHelpers)

set(package attack_boost)
# A header-only library: the package files are the same on every architecture.
set(ATTACK_BOOST_INSTALL_CMAKEDIR "${CMAKE_INSTALL_DATADIR}/cmake/${package}"
  CACHE STRING "Where the CMake package files are installed, relative to the prefix")
set(ATTACK_BOOST_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_DATADIR}/pkgconfig"
  CACHE STRING "Where attack_boost.pc is installed, relative to the prefix")

# Under a directory of the project's own, so that no other package's
# membership/ can collide with it; consumers still write
# #include <membership/attack_boost_fixed.hpp>.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/membership"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${package}"
  FILES_MATCHING PATTERN "*.hpp")

install(TARGETS attack_boost_membership EXPORT ${package}Targets)
install(EXPORT ${package}Targets
  NAMESPACE attack_boost::
  DESTINATION "${ATTACK_BOOST_INSTALL_CMAKEDIR}")

configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/${package}Config.cmake.in"
  "${PROJECT_BINARY_DIR}/${package}Config.cmake"
  INSTALL_DESTINATION "${ATTACK_BOOST_INSTALL_CMAKEDIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/${package}ConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion
  ARCH_INDEPENDENT)
install(FILES
  "${PROJECT_BINARY_DIR}/${package}Config.cmake"
  "${PROJECT_BINARY_DIR}/${package}ConfigVersion.cmake"
  DESTINATION "${ATTACK_BOOST_INSTALL_CMAKEDIR}")

# The .pc file finds the prefix from where it lies, so that an install moved
# or made with cmake --install --prefix still points at its own headers.
file(RELATIVE_PATH ATTACK_BOOST_PC_TO_PREFIX
  "/prefix/${ATTACK_BOOST_INSTALL_PKGCONFIGDIR}" "/prefix")
string(REGEX REPLACE "/$" "" ATTACK_BOOST_PC_TO_PREFIX "${ATTACK_BOOST_PC_TO_PREFIX}")
configure_file("${PROJECT_SOURCE_DIR}/cmake/${package}.pc.in" "${PROJECT_BINARY_DIR}/${package}.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/${package}.pc" DESTINATION "${ATTACK_BOOST_INSTALL_PKGCONFIGDIR}")

install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
