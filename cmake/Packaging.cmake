# What an install adds around the programs: the desktop entry and the icon,
# and the settings of the Debian package that cpack builds.
if(NOT WIN32)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/dorvik.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/dorvik.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# Whoever builds a package for others names themselves here
# (-DDORVIK_PACKAGE_MAINTAINER="Name <address>"); the default is a placeholder.
set(DORVIK_PACKAGE_MAINTAINER "Dorvik packagers <packager@example.com>"
    CACHE STRING "The Debian package's maintainer: Name <address>")

# The Debian files of a native package: the changelog (compressed, as policy
# wants it), the machine-readable copyright and the reasoned lintian overrides.
if(NOT WIN32)
  set(DORVIK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/dorvik)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in
                 ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
    VERBATIM)
  add_custom_target(dorvik_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                ${CMAKE_SOURCE_DIR}/packaging/copyright
          DESTINATION ${DORVIK_DOC_DIR})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME dorvik)
endif()

set(CPACK_PACKAGE_NAME dorvik)
set(CPACK_PACKAGE_VENDOR "Dorvik developers")
set(CPACK_PACKAGE_CONTACT "${DORVIK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration flags of the GEM over a serial bus converter")
set(CPACK_PACKAGE_DESCRIPTION
"Dorvik reads and changes the configuration flags of one vehicle module, the
GEM (bus address 0x52), through a serial bus converter on a COM port at 10400
baud. The flags show as a list of named three-state check boxes; a
double-click writes one flag and reads them back.
.
dorvikctl does the same reads and writes from the command line, and both keep
a history of every configuration read and written. The package also holds
gemsim, a simulator of the converter and the module, and traceview, a viewer
of the tool's trace records, each labelled with the routine, source file and
line from the link map installed beside the program.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's dependencies come from the libraries the binaries link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs ship stripped, their debug symbols split off into the -dbgsym
# package (dorvik-dbgsym_*.ddeb beside the .deb); the
# link map was written from the unstripped executable at build time, so trace
# records stay labelled.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/RepackDbgsym.cmake)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackaging.cmake)
endif()
include(CPack)

# `cmake --build build --target dorvik_package` builds what the package holds
# and nothing else (no tests, no benchmarks), then makes the package. cpack's
# install step runs the preinstall target, which would build every target
# first: here it builds none (`cmake --install` never builds anyway).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(DORVIK_PACKAGED_TARGETS dorvik dorvikctl gemsim traceview dorvik_man_pages dorvik_changelog
    dorvik_installed_names)
if(WIN32)
  set(DORVIK_PACKAGE_GENERATOR -G ZIP)
else()
  set(DORVIK_PACKAGE_GENERATOR -G DEB)
endif()
add_custom_target(dorvik_package
  COMMAND ${CMAKE_CPACK_COMMAND} ${DORVIK_PACKAGE_GENERATOR} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  USES_TERMINAL VERBATIM)
foreach(target ${DORVIK_PACKAGED_TARGETS})
  if(TARGET ${target})
    add_dependencies(dorvik_package ${target})
  endif()
endforeach()
