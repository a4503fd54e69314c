include(CMakePackageConfigHelpers)

set(package attack_boost)
# A header-only library: the package is the same on every architecture.
set(ATTACK_BOOST_INSTALL_CMAKEDIR "${CMAKE_INSTALL_DATADIR}/cmake/${package}"
  CACHE STRING "Where the CMake package files are installed, relative to the prefix")

install(FILES
  membership/attack_boost_defective.hpp
  membership/attack_boost_fixed.hpp
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/membership")

install(TARGETS attack_boost_membership EXPORT ${package}Targets)
install(EXPORT ${package}Targets
  NAMESPACE attack_boost::
  DESTINATION "${ATTACK_BOOST_INSTALL_CMAKEDIR}")

write_basic_package_version_file("${PROJECT_BINARY_DIR}/${package}ConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion
  ARCH_INDEPENDENT)
install(FILES
  cmake/${package}Config.cmake
  "${PROJECT_BINARY_DIR}/${package}ConfigVersion.cmake"
  DESTINATION "${ATTACK_BOOST_INSTALL_CMAKEDIR}")
