# dorvik_add_link_map(<target>): after <target> is linked, write its link map
# beside it with tools/mapgen: the executable's name with the extension ".map"
# (dorvik.map beside dorvik, and beside dorvik.exe). The trace facility reads
# that map at start-up.
#
# A build on Windows (MinGW) builds mapgen there and runs it. A cross build
# from Linux (a MinGW toolchain file) cannot run a mapgen built for Windows:
# it builds mapgen for the build machine as a project of its own, or runs the
# one named by DORVIK_HOST_MAPGEN.
option(DORVIK_LINK_MAP "Windows builds: write the link map (mapgen needs libdwarf)" ON)
set(DORVIK_HOST_MAPGEN "" CACHE FILEPATH
    "Cross builds: a mapgen built for the build machine (built here when empty)")

set(_dorvik_mapgen_source ${CMAKE_CURRENT_LIST_DIR}/../tools/mapgen)
if(CMAKE_CROSSCOMPILING AND DORVIK_LINK_MAP AND NOT DORVIK_HOST_MAPGEN)
  include(ExternalProject)
  # No toolchain file is passed on: the build machine's own compiler.
  ExternalProject_Add(host_mapgen
    SOURCE_DIR ${_dorvik_mapgen_source}
    BINARY_DIR ${CMAKE_BINARY_DIR}/host-mapgen
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/host-mapgen/bin/mapgen)
endif()

function(dorvik_add_link_map target)
  if(WIN32 AND NOT DORVIK_LINK_MAP)
    return()
  endif()
  if(NOT CMAKE_CROSSCOMPILING)
    add_dependencies(${target} mapgen)
    set(mapgen $<TARGET_FILE:mapgen>)
  elseif(DORVIK_HOST_MAPGEN)
    set(mapgen ${DORVIK_HOST_MAPGEN})
  else()
    add_dependencies(${target} host_mapgen)
    set(mapgen ${CMAKE_BINARY_DIR}/host-mapgen/bin/mapgen)
  endif()
  # A new mapgen links the program again, so its map is written anew.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${mapgen})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${mapgen} $<TARGET_FILE:${target}>
    COMMENT "Writing the link map of ${target}"
    VERBATIM)
endfunction()
