# The chart bundles of the HTML reports (cmake/vega-bundles.txt), copied
# from the fetch folder into share/tarvello/vega/ of the build tree, where
# the console in the build folder finds them, as an installed console finds
# them under the prefix. A missing bundle is fetched once (npm); without npm
# the configuration stops and says how to get it.
set(TARVELLO_VEGA_DIR "${PROJECT_SOURCE_DIR}/.deps/vega" CACHE PATH
    "Folder of the fetched chart bundles (scripts/fetch-vega.sh)")
set(TARVELLO_VEGA_BUILD_DIR ${PROJECT_BINARY_DIR}/share/tarvello/vega)

file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/vega-bundles.txt _vega_lines REGEX "^[a-z]")
set(_vega_missing FALSE)
foreach(_line IN LISTS _vega_lines)
  string(REPLACE " " ";" _fields "${_line}")
  list(GET _fields 0 _name)
  list(GET _fields 1 _version)
  list(GET _fields 3 _bundle)
  get_filename_component(_file ${_bundle} NAME)
  if(NOT EXISTS ${TARVELLO_VEGA_DIR}/${_name}-${_version}/${_file})
    set(_vega_missing TRUE)
  endif()
endforeach()
if(_vega_missing)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-vega.sh ${TARVELLO_VEGA_DIR}
                  RESULT_VARIABLE _vega_fetch)
  if(NOT _vega_fetch EQUAL 0)
    message(FATAL_ERROR "The chart bundles for --html are missing from ${TARVELLO_VEGA_DIR}: run scripts/deps.sh")
  endif()
endif()

# TARVELLO_VEGA_FILES: the placed files, bundles and licences.
# TARVELLO_VEGA_BUNDLES: "vega 6.4.0 vega.min.js|..." for the console.
set(TARVELLO_VEGA_FILES "")
set(TARVELLO_VEGA_BUNDLES "")
foreach(_line IN LISTS _vega_lines)
  string(REPLACE " " ";" _fields "${_line}")
  list(GET _fields 0 _name)
  list(GET _fields 1 _version)
  list(GET _fields 3 _bundle)
  get_filename_component(_file ${_bundle} NAME)
  set(_from ${TARVELLO_VEGA_DIR}/${_name}-${_version})
  configure_file(${_from}/${_file} ${TARVELLO_VEGA_BUILD_DIR}/${_file} COPYONLY)
  configure_file(${_from}/LICENSE ${TARVELLO_VEGA_BUILD_DIR}/LICENSE.${_name} COPYONLY)
  list(APPEND TARVELLO_VEGA_FILES ${TARVELLO_VEGA_BUILD_DIR}/${_file} ${TARVELLO_VEGA_BUILD_DIR}/LICENSE.${_name})
  list(APPEND TARVELLO_VEGA_BUNDLES "${_name} ${_version} ${_file}")
endforeach()
list(JOIN TARVELLO_VEGA_BUNDLES "|" TARVELLO_VEGA_BUNDLES)
