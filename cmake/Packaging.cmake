# What an install adds around the programs: the desktop entry and the icon,
# and the settings of the Debian package that cpack builds.
if(NOT WIN32)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/dorvik.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/dorvik.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_PACKAGE_NAME dorvik)
set(CPACK_PACKAGE_VENDOR "Dorvik developers")
set(CPACK_PACKAGE_CONTACT "Dorvik developers <dorvik@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Reads and changes the configuration flags of the GEM through a serial bus converter")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's dependencies come from the libraries the binaries link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
