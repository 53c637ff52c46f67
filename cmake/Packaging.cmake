# One Debian package from the install rules: `cpack -G DEB` in a build
# configured with -DCMAKE_INSTALL_PREFIX=/usr, so that the libraries land in
# the multiarch folder (GNUInstallDirs picks it for /usr only).
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(STATUS "Packaging: configure with -DCMAKE_INSTALL_PREFIX=/usr for the Debian file layout")
endif()

set(TARVELLO_PACKAGE_CONTACT "Nolvaris" CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TARVELLO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "PT. Tarvello")
set(CPACK_PACKAGE_CONTACT "${TARVELLO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tarvello feedlot console and native core library")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "feedlot_console runs the feedlot suite's demonstration modules against its
SQLite database. libnolvaris_core is the C library the Tarvello desktop
application loads; its header, CMake package configuration and pkg-config
file let other programs build against it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the programs link (dpkg-shlibdeps), and a
# shlibs file so that packages built against our libraries depend on us.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

include(CPack)
