# What an install adds around the programs: the desktop entry and the icon,
# and the settings of the Debian package that cpack builds.
if(NOT WIN32)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/dorvik.desktop
                ${CMAKE_SOURCE_DIR}/packaging/dorvik-traceview.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/dorvik.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  # The PNG sizes icon themes look up (48 x 48 at least), drawn from the SVG.
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(DORVIK_ICON_SIZES 16 24 32 48 64 128 256)
  set(icon_outputs "")
  foreach(size IN LISTS DORVIK_ICON_SIZES)
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/dorvik.png)
    add_custom_command(
      OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${icon} ${CMAKE_SOURCE_DIR}/packaging/dorvik.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/packaging/dorvik.svg
      VERBATIM)
    list(APPEND icon_outputs ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(dorvik_icons ALL DEPENDS ${icon_outputs})

  # dorvikctl's bash completion, where bash-completion loads it on demand.
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/dorvikctl.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME dorvikctl)

  # The AppStream metainfo that software centres list. Its screenshots are
  # those of docs/ under the project's address, which whoever publishes the
  # package names (-DDORVIK_HOMEPAGE=https://...); the default is a placeholder.
  set(DORVIK_HOMEPAGE "https://dorvik.example.org" CACHE STRING
      "The project's web address: the metainfo's homepage, its screenshots under <address>/docs/")
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  function(dorvik_png_size file prefix)
    file(READ ${file} header OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING "${header}" 0 8 width)
    string(SUBSTRING "${header}" 8 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    set(${prefix}_WIDTH ${width} PARENT_SCOPE)
    set(${prefix}_HEIGHT ${height} PARENT_SCOPE)
  endfunction()
  dorvik_png_size(${CMAKE_SOURCE_DIR}/docs/screenshot.png DORVIK_SCREENSHOT)
  dorvik_png_size(${CMAKE_SOURCE_DIR}/docs/traceview.png DORVIK_TRACEVIEW)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/org.dorvik.Dorvik.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/packaging/org.dorvik.Dorvik.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/org.dorvik.Dorvik.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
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
# A purge removes the files that earlier versions wrote beside the programs.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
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
    dorvik_installed_names dorvik_icons)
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
