# The Windows packages that cpack makes in a Windows build folder:
#   cpack -G ZIP    a folder that runs where it is unpacked
#   cpack -G NSIS   an installer (Debian: nsis) with the licence page,
#                   Start-menu entries for Dorvik and the trace viewer, and an
#                   uninstaller that leaves the user's gem.dat and history
# Both carry the programs stripped; dorvik.map was written from the unstripped
# executable, and stripping moves no code, so its addresses still hold.
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGING_INSTALL_PREFIX "")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME dorvik-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Dorvik)
set(CPACK_PACKAGE_EXECUTABLES dorvik Dorvik traceview "Dorvik trace viewer")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
# Under the 64-bit Program Files. An installed tool (its Uninstall.exe beside
# it) keeps gem.dat and the history in %APPDATA%\Dorvik, and its first start
# copies first-start\gem.dat there; the ZIP keeps them beside the executable.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# A 64-bit installer for 64-bit programs: it runs where they run, without
# the 32-bit subsystem (which a 64-bit-only wine lacks).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_PACKAGE_NAME Dorvik)
set(CPACK_NSIS_DISPLAY_NAME Dorvik)
set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/packaging/dorvik.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/packaging/dorvik.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME dorvik.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The installer brings the first start's names as first-start\gem.dat and
# copies them to gem.dat only where there is none: the uninstaller removes
# what the installer listed, so the user's own gem.dat stays, as does the
# history that the tool writes.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/WindowsPackagingStage.cmake)
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  IfFileExists \\\"$INSTDIR\\\\gem.dat\\\" +2 0
    CopyFiles /SILENT \\\"$INSTDIR\\\\first-start\\\\gem.dat\\\" \\\"$INSTDIR\\\\gem.dat\\\"
")
