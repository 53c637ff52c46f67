# What `cmake --install` puts under the prefix: the console with its man
# pages and data, each shared library with its header in include/nolvaris/,
# a CMake package configuration (find_package(Tarvello CONFIG)) and one
# pkg-config file per library. Every rule names the install component of
# the Debian package it belongs to; Packaging.cmake turns the components
# into packages.
include(CMakePackageConfigHelpers)

# Components, one per Debian package: the two shared objects, what a host
# builds against, and the console with its data.
set(TARVELLO_COMPONENT_CORE core_library)
set(TARVELLO_COMPONENT_EXACT exact_library)
set(TARVELLO_COMPONENT_DEV development)
set(TARVELLO_COMPONENT_CONSOLE console)
# Package names as Debian derives them from the sonames.
get_target_property(_tarvello_core_soversion libnolvaris_core SOVERSION)
get_target_property(_tarvello_exact_soversion libnolvaris_exact SOVERSION)
set(TARVELLO_PACKAGE_NAME tarvello-feedlot)
set(TARVELLO_CORE_PACKAGE_NAME libnolvaris-core${_tarvello_core_soversion})
set(TARVELLO_EXACT_PACKAGE_NAME libnolvaris-exact${_tarvello_exact_soversion})
set(TARVELLO_DEV_PACKAGE_NAME libnolvaris-dev)

# Debian's library folder, lib/<multiarch>, whatever the prefix: the
# packages are made from the tree as it was configured (usually for
# /usr/local, where GNUInstallDirs would pick plain lib), and Debian's loader
# and pkg-config search lib/<multiarch> under /usr/local as well.
set(TARVELLO_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib" AND EXISTS /etc/debian_version)
  set(TARVELLO_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
# A folder of our own, so our headers cannot clash with another project's;
# hosts still write #include "nolvaris_core.h".
set(TARVELLO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/nolvaris)
set(TARVELLO_INSTALL_CMAKEDIR ${TARVELLO_INSTALL_LIBDIR}/cmake/Tarvello)
set(TARVELLO_INSTALL_PKGCONFIGDIR ${TARVELLO_INSTALL_LIBDIR}/pkgconfig)
set(TARVELLO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tarvello)

# pkg-config files find the prefix from their own folder (${pcfiledir}), so
# an install into any prefix, or one moved after the install, still works.
if(IS_ABSOLUTE "${TARVELLO_INSTALL_PKGCONFIGDIR}")
  set(TARVELLO_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _tarvello_up "/root/${TARVELLO_INSTALL_PKGCONFIGDIR}" "/root")
  string(REGEX REPLACE "/$" "" _tarvello_up "${_tarvello_up}")
  set(TARVELLO_PC_PREFIX "\${pcfiledir}/${_tarvello_up}")
endif()
foreach(_tarvello_dir IN ITEMS INCLUDEDIR LIBDIR)
  if(IS_ABSOLUTE "${TARVELLO_INSTALL_${_tarvello_dir}}")
    set(TARVELLO_PC_${_tarvello_dir} "${TARVELLO_INSTALL_${_tarvello_dir}}")
  endif()
endforeach()
if(NOT DEFINED TARVELLO_PC_INCLUDEDIR)
  set(TARVELLO_PC_INCLUDEDIR "\${prefix}/${TARVELLO_INSTALL_INCLUDEDIR}")
endif()
if(NOT DEFINED TARVELLO_PC_LIBDIR)
  set(TARVELLO_PC_LIBDIR "\${prefix}/${TARVELLO_INSTALL_LIBDIR}")
endif()

# One shared library into the install, the export set (as
# Tarvello::<output name>), the package and a pkg-config file of its own.
#   COMPONENT    the install component of its shared object; the header,
#                the development link and the pkg-config file go to the
#                development component
#   HEADER       its public header
#   DESCRIPTION  one line for pkg-config
#   PC_REQUIRES_PRIVATE  pkg-config modules it links, for static linking
#   VERSION      the library's own version, when it has one (else the project's)
function(tarvello_install_shared_library target)
  cmake_parse_arguments(arg "" "COMPONENT;HEADER;DESCRIPTION;VERSION" "PC_REQUIRES_PRIVATE" ${ARGN})
  get_target_property(name ${target} OUTPUT_NAME)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  install(TARGETS ${target} EXPORT TarvelloTargets
    LIBRARY DESTINATION ${TARVELLO_INSTALL_LIBDIR}
      COMPONENT ${arg_COMPONENT} NAMELINK_COMPONENT ${TARVELLO_COMPONENT_DEV}
      # Debian's mode for a shared object: it is loaded, never run.
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    INCLUDES DESTINATION ${TARVELLO_INSTALL_INCLUDEDIR})
  install(FILES ${arg_HEADER} DESTINATION ${TARVELLO_INSTALL_INCLUDEDIR} COMPONENT ${TARVELLO_COMPONENT_DEV})

  set(PC_NAME ${name})
  set(PC_DESCRIPTION "${arg_DESCRIPTION}")
  set(PC_VERSION ${PROJECT_VERSION})
  if(arg_VERSION)
    set(PC_VERSION ${arg_VERSION})
  endif()
  set(PC_REQUIRES_PRIVATE_LINE "")
  if(arg_PC_REQUIRES_PRIVATE)
    list(JOIN arg_PC_REQUIRES_PRIVATE ", " requires)
    set(PC_REQUIRES_PRIVATE_LINE "Requires.private: ${requires}")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/library.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc DESTINATION ${TARVELLO_INSTALL_PKGCONFIGDIR}
    COMPONENT ${TARVELLO_COMPONENT_DEV})
  set_property(GLOBAL APPEND PROPERTY TARVELLO_INSTALLED_LIBRARIES ${name})
endfunction()

# The installed libraries, one call each.
tarvello_install_shared_library(libnolvaris_core
  COMPONENT ${TARVELLO_COMPONENT_CORE}
  HEADER ${PROJECT_SOURCE_DIR}/core/nolvaris_core.h
  DESCRIPTION "Tarvello feedlot native core: feeding control, growth monitoring, least-cost rations, condition scoring, animal tracking")
# Its header includes nolvaris_core.h, which the folder already holds. Clp is
# linked privately into the shared library, so a host needs none of it.
tarvello_install_shared_library(libnolvaris_exact
  COMPONENT ${TARVELLO_COMPONENT_EXACT}
  HEADER ${PROJECT_SOURCE_DIR}/core/nolvaris_exact.h
  DESCRIPTION "Tarvello exact least-cost ration solver, a drop-in for solve_least_cost_simplex"
  VERSION ${NOLVARIS_EXACT_LIBRARY_VERSION})

# A file gzipped without a time stamp, so that the packages are reproducible.
function(tarvello_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${output}")
  set_property(GLOBAL APPEND PROPERTY TARVELLO_GZIPPED_FILES ${output})
endfunction()

# The console, its data and its man pages.
install(TARGETS feedlot_console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${TARVELLO_COMPONENT_CONSOLE})
# Everything a user needs to adapt without a checkout: the schema and demo
# rows (the console creates no table), the feed tags built into the program,
# and the starting points for --limits, --variability, --animals and --stock.
install(FILES
    ${PROJECT_SOURCE_DIR}/data/schema.sql
    ${PROJECT_SOURCE_DIR}/data/demo.sql
    ${PROJECT_SOURCE_DIR}/data/feed-tags.json
    ${PROJECT_SOURCE_DIR}/data/ration-limits.json
    ${PROJECT_SOURCE_DIR}/data/nutrient-variability.json
    ${PROJECT_SOURCE_DIR}/data/animal-defaults.json
    ${PROJECT_SOURCE_DIR}/data/stock-example.json
  DESTINATION ${TARVELLO_INSTALL_DATADIR} COMPONENT ${TARVELLO_COMPONENT_CONSOLE})
# The chart bundles that --html inlines, with their licences beside them (the
# reports carry the licence texts too); the console finds them from its own
# folder (console/CMakeLists.txt).
install(FILES ${TARVELLO_VEGA_FILES} DESTINATION ${TARVELLO_INSTALL_DATADIR}/vega COMPONENT ${TARVELLO_COMPONENT_CONSOLE})

# The console's page in section 1, one page per data file format in section 5.
set(TARVELLO_MAN_PAGES feedlot_console.1 tarvello-ration-limits.5 tarvello-stock.5
    tarvello-nutrient-variability.5 tarvello-animal-defaults.5 tarvello-feed-tags.5)
foreach(_tarvello_page IN LISTS TARVELLO_MAN_PAGES)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" _tarvello_section ${_tarvello_page})
  configure_file(${PROJECT_SOURCE_DIR}/doc/${_tarvello_page}.in ${PROJECT_BINARY_DIR}/doc/${_tarvello_page} @ONLY)
  tarvello_gzip(${PROJECT_BINARY_DIR}/doc/${_tarvello_page} ${PROJECT_BINARY_DIR}/doc/${_tarvello_page}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/doc/${_tarvello_page}.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_tarvello_section} COMPONENT ${TARVELLO_COMPONENT_CONSOLE})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TARVELLO_PACKAGE_NAME} COMPONENT ${TARVELLO_COMPONENT_CONSOLE})

# The CMake package: targets, configuration and version files.
get_property(TARVELLO_INSTALLED_LIBRARIES GLOBAL PROPERTY TARVELLO_INSTALLED_LIBRARIES)
install(EXPORT TarvelloTargets NAMESPACE Tarvello:: DESTINATION ${TARVELLO_INSTALL_CMAKEDIR}
  COMPONENT ${TARVELLO_COMPONENT_DEV})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TarvelloConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cmake/TarvelloConfig.cmake
  INSTALL_DESTINATION ${TARVELLO_INSTALL_CMAKEDIR})
# The project version rises with features and keeps its major number while
# hosts need no change.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/TarvelloConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cmake/TarvelloConfig.cmake ${PROJECT_BINARY_DIR}/cmake/TarvelloConfigVersion.cmake
  DESTINATION ${TARVELLO_INSTALL_CMAKEDIR} COMPONENT ${TARVELLO_COMPONENT_DEV})

# Each package's own doc folder: the machine-readable copyright and the
# changelog (under the native package's name, changelog.gz).
tarvello_gzip(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)
foreach(_tarvello_part IN ITEMS CORE EXACT DEV CONSOLE)
  if(_tarvello_part STREQUAL "CONSOLE")
    set(_tarvello_package ${TARVELLO_PACKAGE_NAME})
  else()
    set(_tarvello_package ${TARVELLO_${_tarvello_part}_PACKAGE_NAME})
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_tarvello_package} COMPONENT ${TARVELLO_COMPONENT_${_tarvello_part}})
endforeach()

# The compressed pages and changelog are built with everything else.
get_property(_tarvello_gzipped GLOBAL PROPERTY TARVELLO_GZIPPED_FILES)
add_custom_target(tarvello_docs ALL DEPENDS ${_tarvello_gzipped})

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
