# What `cmake --install` puts under the prefix: the console with its man
# page, each shared library with its header in include/nolvaris/, a CMake
# package configuration (find_package(Tarvello CONFIG)) and one pkg-config
# file per library. Packaging.cmake turns the same rules into a .deb.
include(CMakePackageConfigHelpers)

set(TARVELLO_PACKAGE_NAME tarvello-feedlot)
# A folder of our own, so our headers cannot clash with another project's;
# hosts still write #include "nolvaris_core.h".
set(TARVELLO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/nolvaris)
set(TARVELLO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tarvello)
set(TARVELLO_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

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
  elseif(IS_ABSOLUTE "${CMAKE_INSTALL_${_tarvello_dir}}")
    set(TARVELLO_PC_${_tarvello_dir} "${CMAKE_INSTALL_${_tarvello_dir}}")
  endif()
endforeach()
if(NOT DEFINED TARVELLO_PC_INCLUDEDIR)
  set(TARVELLO_PC_INCLUDEDIR "\${prefix}/${TARVELLO_INSTALL_INCLUDEDIR}")
endif()
if(NOT DEFINED TARVELLO_PC_LIBDIR)
  set(TARVELLO_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()

# One shared library into the install, the export set (as
# Tarvello::<output name>), the package and a pkg-config file of its own.
#   HEADER       its public header
#   DESCRIPTION  one line for pkg-config
#   PC_REQUIRES_PRIVATE  pkg-config modules it links, for static linking
function(tarvello_install_shared_library target)
  cmake_parse_arguments(arg "" "HEADER;DESCRIPTION" "PC_REQUIRES_PRIVATE" ${ARGN})
  get_target_property(name ${target} OUTPUT_NAME)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  install(TARGETS ${target} EXPORT TarvelloTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${TARVELLO_INSTALL_INCLUDEDIR})
  install(FILES ${arg_HEADER} DESTINATION ${TARVELLO_INSTALL_INCLUDEDIR})

  set(PC_NAME ${name})
  set(PC_DESCRIPTION "${arg_DESCRIPTION}")
  set(PC_REQUIRES_PRIVATE_LINE "")
  if(arg_PC_REQUIRES_PRIVATE)
    list(JOIN arg_PC_REQUIRES_PRIVATE ", " requires)
    set(PC_REQUIRES_PRIVATE_LINE "Requires.private: ${requires}")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/library.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc DESTINATION ${TARVELLO_INSTALL_PKGCONFIGDIR})
  set_property(GLOBAL APPEND PROPERTY TARVELLO_INSTALLED_LIBRARIES ${name})
endfunction()

# The installed libraries, one call each.
tarvello_install_shared_library(libnolvaris_core
  HEADER ${PROJECT_SOURCE_DIR}/core/nolvaris_core.h
  DESCRIPTION "Tarvello feedlot native core: feeding control, growth monitoring, least-cost rations, condition scoring, animal tracking")
# Its header includes nolvaris_core.h, which the folder already holds. Clp is
# linked privately into the shared library, so a host needs none of it.
tarvello_install_shared_library(libnolvaris_exact
  HEADER ${PROJECT_SOURCE_DIR}/core/nolvaris_exact.h
  DESCRIPTION "Tarvello exact least-cost ration solver, a drop-in for solve_least_cost_simplex")

# The ration limits that --formulate --limits reads, as a starting point.
install(FILES ${PROJECT_SOURCE_DIR}/data/ration-limits.json ${PROJECT_SOURCE_DIR}/data/animal-defaults.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvello)

install(TARGETS feedlot_console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The man page, gzipped without a time stamp so the package is reproducible.
configure_file(${PROJECT_SOURCE_DIR}/doc/feedlot_console.1.in ${PROJECT_BINARY_DIR}/doc/feedlot_console.1 @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/doc/feedlot_console.1.gz
  COMMAND gzip -9 -n -f -k ${PROJECT_BINARY_DIR}/doc/feedlot_console.1
  DEPENDS ${PROJECT_BINARY_DIR}/doc/feedlot_console.1
  COMMENT "Compressing the man page")
add_custom_target(feedlot_console_man ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/feedlot_console.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/doc/feedlot_console.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The CMake package: targets, configuration and version files.
get_property(TARVELLO_INSTALLED_LIBRARIES GLOBAL PROPERTY TARVELLO_INSTALLED_LIBRARIES)
install(EXPORT TarvelloTargets NAMESPACE Tarvello:: DESTINATION ${TARVELLO_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TarvelloConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cmake/TarvelloConfig.cmake
  INSTALL_DESTINATION ${TARVELLO_INSTALL_CMAKEDIR})
# The project version rises with features and keeps its major number while
# hosts need no change.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/TarvelloConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cmake/TarvelloConfig.cmake ${PROJECT_BINARY_DIR}/cmake/TarvelloConfigVersion.cmake
  DESTINATION ${TARVELLO_INSTALL_CMAKEDIR})

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TARVELLO_PACKAGE_NAME})

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
