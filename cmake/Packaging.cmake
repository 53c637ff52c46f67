# Debian packages from the install components, split as Debian splits a
# library: the shared objects in soname-named packages, what a host builds
# against in libnolvaris-dev, and the console with its data in
# tarvello-feedlot. cmake/debian/make-packages.sh makes them from a built
# tree, whatever prefix it was configured for (the files go under /usr).
#
# CPack rather than a debian/ folder for debhelper: the packages come from
# the tree already built and tested, without a second build under
# dpkg-buildpackage, and with no build tool beyond CMake and dpkg-dev.
# CPack's DEB generator has one version per run and calls ldconfig from
# maintainer scripts for any shared object it inspects, so each package is
# made by a run of its own (CPackDebian.cmake.in picks its version), and
# the library packages carry their shlibs file and an ldconfig trigger
# themselves, with their Depends worked out there by dpkg-shlibdeps.
set(TARVELLO_DEBIAN_MAINTAINER "Nolvaris <nolvaris@example.org>" CACHE STRING
    "Maintainer of the Debian packages, as Name <address>")

get_target_property(TARVELLO_CORE_LIBRARY_VERSION libnolvaris_core VERSION)
set(TARVELLO_EXACT_LIBRARY_VERSION ${NOLVARIS_EXACT_LIBRARY_VERSION})

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${TARVELLO_COMPONENT_CORE} ${TARVELLO_COMPONENT_EXACT}
    ${TARVELLO_COMPONENT_DEV} ${TARVELLO_COMPONENT_CONSOLE})
set(CPACK_PACKAGE_NAME tarvello)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "PT. Tarvello")
set(CPACK_PACKAGE_CONTACT "${TARVELLO_DEBIAN_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Folders as Debian wants them whatever the umask of the run.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/debian/CPackDebian.cmake)

# The console: Depends from what it links (dpkg-shlibdeps); it carries the
# core's objects itself and needs neither library package.
set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME ${TARVELLO_PACKAGE_NAME})
set(CPACK_DEBIAN_CONSOLE_PACKAGE_SECTION science)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_SUGGESTS sqlite3)
set(CPACK_DEBIAN_CONSOLE_DESCRIPTION "feedlot planning console for beef cattle
feedlot_console runs the Tarvello feedlot suite against its SQLite database:
the demonstration modules, least-cost rations on an exact LP solver with
safety margins for feed variability, growth requirements, one ration per pen
for the live herd under shared feed stocks, and mixer sheets, as text, JSON,
CSV and self-contained HTML reports.

The package carries the database schema and demo rows, the ration limits,
feed tags, nutrient variability, animal defaults and an example stock file
under /usr/share/tarvello, and a manual page for each file format.")

set(CPACK_DEBIAN_CORE_LIBRARY_PACKAGE_NAME ${TARVELLO_CORE_PACKAGE_NAME})
set(CPACK_DEBIAN_CORE_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_CORE_LIBRARY_DESCRIPTION "Tarvello feedlot native core library
libnolvaris_core is the C library the Tarvello desktop application loads:
feeding control, growth monitoring, least-cost rations, body condition
scoring and animal tracking.")

set(CPACK_DEBIAN_EXACT_LIBRARY_PACKAGE_NAME ${TARVELLO_EXACT_PACKAGE_NAME})
set(CPACK_DEBIAN_EXACT_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_EXACT_LIBRARY_DESCRIPTION "Tarvello exact least-cost ration solver library
libnolvaris_exact formulates the least-cost ration exactly on the COIN-OR
Clp linear programming solver, as a drop-in for the simplex routine of
libnolvaris_core.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${TARVELLO_DEV_PACKAGE_NAME})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${TARVELLO_CORE_PACKAGE_NAME} (= ${TARVELLO_CORE_LIBRARY_VERSION}), ${TARVELLO_EXACT_PACKAGE_NAME} (= ${TARVELLO_EXACT_LIBRARY_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Tarvello feedlot libraries - development files
The headers of libnolvaris_core and libnolvaris_exact, their development
links, pkg-config files (nolvaris_core, nolvaris_exact) and the CMake
package (find_package(Tarvello)) for building host programs against them.")

# Each library package's control files: the shlibs entry that points a
# program built against it at the package, and the ldconfig trigger.
foreach(_tarvello_part IN ITEMS CORE EXACT)
  set(_tarvello_control ${PROJECT_BINARY_DIR}/debian/${TARVELLO_${_tarvello_part}_PACKAGE_NAME})
  string(TOLOWER ${_tarvello_part} _tarvello_name)
  get_target_property(_tarvello_soversion libnolvaris_${_tarvello_name} SOVERSION)
  file(WRITE ${_tarvello_control}/shlibs
       "libnolvaris_${_tarvello_name} ${_tarvello_soversion} ${TARVELLO_${_tarvello_part}_PACKAGE_NAME} (>= ${TARVELLO_${_tarvello_part}_LIBRARY_VERSION})\n")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/triggers ${_tarvello_control}/triggers COPYONLY)
  set(CPACK_DEBIAN_${_tarvello_part}_LIBRARY_PACKAGE_CONTROL_EXTRA ${_tarvello_control}/shlibs ${_tarvello_control}/triggers)
  set(CPACK_DEBIAN_${_tarvello_part}_LIBRARY_PACKAGE_SHLIBDEPS OFF)
endforeach()

configure_file(${PROJECT_SOURCE_DIR}/cmake/CPackDebian.cmake.in ${PROJECT_BINARY_DIR}/debian/CPackDebian.cmake @ONLY)

include(CPack)

# `cmake --build <tree> --target debian_packages` puts the four into <tree>/debs.
add_custom_target(debian_packages
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/debian/make-packages.sh ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/debs
  DEPENDS feedlot_console libnolvaris_core libnolvaris_exact tarvello_docs
  COMMENT "Making the Debian packages"
  VERBATIM)
