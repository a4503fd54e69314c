include(CMakePackageConfigHelpers)

set(package attack_boost)
# Header-only, the package files are the same on every architecture, and go
# under share/; with the compiled library they name it, and go under lib/.
if(ATTACK_BOOST_COMPILED_LIB)
  set(package_root "${CMAKE_INSTALL_LIBDIR}")
  set(version_arch)
  # The package refuses projects on another standard library.
  include("${PROJECT_SOURCE_DIR}/cmake/attack_boost-stdlib.cmake")
  attack_boost_standard_library(ATTACK_BOOST_BUILT_WITH)
  set(ATTACK_BOOST_PC_CFLAGS " -DATTACK_BOOST_COMPILED_LIB")
  set(ATTACK_BOOST_PC_LIBS "Libs: -L\${libdir} -lattack_boost")
  set(ATTACK_BOOST_PC_KIND "compiled")
else()
  set(package_root "${CMAKE_INSTALL_DATADIR}")
  set(version_arch ARCH_INDEPENDENT)
  set(ATTACK_BOOST_PC_CFLAGS "")
  set(ATTACK_BOOST_PC_LIBS "")
  set(ATTACK_BOOST_PC_KIND "header-only")
  set(ATTACK_BOOST_BUILT_WITH "")
endif()
set(ATTACK_BOOST_INSTALL_CMAKEDIR "${package_root}/cmake/${package}"
  CACHE STRING "Where the CMake package files are installed, relative to the prefix")
set(ATTACK_BOOST_INSTALL_PKGCONFIGDIR "${package_root}/pkgconfig"
  CACHE STRING "Where attack_boost.pc is installed, relative to the prefix")

# Under a directory of the project's own, so that no other package's
# membership/ can collide with it; consumers still write
# #include <membership/attack_boost_fixed.hpp>.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/membership"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${package}"
  FILES_MATCHING PATTERN "*.hpp")

install(TARGETS attack_boost_membership EXPORT ${package}Targets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")
install(EXPORT ${package}Targets
  NAMESPACE attack_boost::
  DESTINATION "${ATTACK_BOOST_INSTALL_CMAKEDIR}")

configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/${package}Config.cmake.in"
  "${PROJECT_BINARY_DIR}/${package}Config.cmake"
  INSTALL_DESTINATION "${ATTACK_BOOST_INSTALL_CMAKEDIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/${package}ConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion
  ${version_arch})
install(FILES
  "${PROJECT_BINARY_DIR}/${package}Config.cmake"
  "${PROJECT_BINARY_DIR}/${package}ConfigVersion.cmake"
  DESTINATION "${ATTACK_BOOST_INSTALL_CMAKEDIR}")
if(ATTACK_BOOST_COMPILED_LIB)
  install(FILES "${PROJECT_SOURCE_DIR}/cmake/attack_boost-stdlib.cmake"
    DESTINATION "${ATTACK_BOOST_INSTALL_CMAKEDIR}")
endif()

# The .pc file finds the prefix from where it lies, so that an install moved
# or made with cmake --install --prefix still points at its own headers.
file(RELATIVE_PATH ATTACK_BOOST_PC_TO_PREFIX
  "/prefix/${ATTACK_BOOST_INSTALL_PKGCONFIGDIR}" "/prefix")
string(REGEX REPLACE "/$" "" ATTACK_BOOST_PC_TO_PREFIX "${ATTACK_BOOST_PC_TO_PREFIX}")
configure_file("${PROJECT_SOURCE_DIR}/cmake/${package}.pc.in" "${PROJECT_BINARY_DIR}/${package}.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/${package}.pc" DESTINATION "${ATTACK_BOOST_INSTALL_PKGCONFIGDIR}")

# The licence, the README, the changelog and the API reference.
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/README.md"
  "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_SOURCE_DIR}/docs/api.md"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")
