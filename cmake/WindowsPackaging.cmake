# The Windows packages that cpack makes in a Windows build folder:
#   cpack -G ZIP    a folder that runs where it is unpacked
#   cpack -G NSIS   an installer (Debian: nsis) with the licence page,
#                   Start-menu entries for Dorvik and the trace viewer, "Run
#                   Dorvik" on its last page, and an uninstaller that leaves
#                   the user's gem.dat and history and says where they are
# Both carry the programs stripped; dorvik.map was written from the unstripped
# executable, and stripping moves no code, so its addresses still hold.
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGING_INSTALL_PREFIX "")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME dorvik-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Dorvik)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
# Under the 64-bit Program Files. An installed tool (its Uninstall.exe beside
# it) keeps gem.dat and the history in %APPDATA%\Dorvik, and its first start
# copies first-start\gem.dat there; the ZIP keeps them beside the executable.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# A 64-bit installer for 64-bit programs: it runs where they run, without
# the 32-bit subsystem (which a 64-bit-only wine lacks).
set(CPACK_NSIS_DEFINES "Target amd64-unicode
  VIProductVersion ${DORVIK_RC_VERSION}.0
  VIFileVersion ${DORVIK_RC_VERSION}.0
  VIAddVersionKey /LANG=1033 ProductName Dorvik
  VIAddVersionKey /LANG=1033 ProductVersion ${DORVIK_RC_VERSION}
  VIAddVersionKey /LANG=1033 FileVersion ${DORVIK_RC_VERSION}
  VIAddVersionKey /LANG=1033 FileDescription \\\"Dorvik setup: the window, the command line and the trace viewer\\\"
  VIAddVersionKey /LANG=1033 CompanyName \\\"${DORVIK_RC_COMPANY}\\\"
  VIAddVersionKey /LANG=1033 LegalCopyright \\\"${DORVIK_RC_COPYRIGHT}\\\"
  VIAddVersionKey /LANG=1033 Comments \\\"Free software under the GNU General Public License, version 3 or later\\\"
  !define MUI_FINISHPAGE_RUN \\\"$INSTDIR\\\\dorvik.exe\\\"
  !define MUI_FINISHPAGE_RUN_TEXT \\\"Run Dorvik\\\"
")
# The Start-menu entries, each starting its program in the install folder.
set(CPACK_NSIS_CREATE_ICONS_EXTRA "
  SetOutPath \\\"$INSTDIR\\\"
  CreateShortCut \\\"$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Dorvik.lnk\\\" \\\"$INSTDIR\\\\dorvik.exe\\\" \\\"\\\" \\\"$INSTDIR\\\\dorvik.exe\\\" 0 SW_SHOWNORMAL \\\"\\\" \\\"Reads and changes the GEM's configuration flags\\\"
  CreateShortCut \\\"$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Dorvik trace viewer.lnk\\\" \\\"$INSTDIR\\\\traceview.exe\\\" \\\"\\\" \\\"$INSTDIR\\\\traceview.exe\\\" 0 SW_SHOWNORMAL \\\"\\\" \\\"Shows Dorvik's trace records\\\"
")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete \\\"$SMPROGRAMS\\\\$MUI_TEMP\\\\Dorvik.lnk\\\"
  Delete \\\"$SMPROGRAMS\\\\$MUI_TEMP\\\\Dorvik trace viewer.lnk\\\"
")
set(CPACK_NSIS_PACKAGE_NAME Dorvik)
set(CPACK_NSIS_DISPLAY_NAME Dorvik)
set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/packaging/dorvik.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/packaging/dorvik.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME dorvik.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The installer brings the first start's names as first-start\gem.dat, which
# an installed dorvik.exe copies to %APPDATA%\Dorvik on its first start. It
# writes no gem.dat of its own, so a user's files (in %APPDATA%\Dorvik, or
# beside the programs from an earlier version) are never replaced, and the
# uninstaller, which removes what the installer listed, leaves them.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/WindowsPackagingStage.cmake)
# The uninstaller removes what the installer listed; the user's files were
# never among them. It says which it keeps and where (not in a silent run).
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "
  StrCpy $0 \\\"Dorvik keeps your flag names (gem.dat) and the history of every configuration read and written (gem-history.log) in your application data folder, %APPDATA%\\\\Dorvik; the uninstaller leaves them there.\\\"
  DetailPrint \\\"Kept: gem.dat and gem-history.log in %APPDATA%\\\\Dorvik\\\"
  IfFileExists \\\"$INSTDIR\\\\gem.dat\\\" 0 +3
    StrCpy $0 \\\"$0 The gem.dat and history that an earlier version kept in $INSTDIR stay there too.\\\"
    DetailPrint \\\"Kept: gem.dat and gem-history.log of an earlier version in $INSTDIR\\\"
  MessageBox MB_OK|MB_ICONINFORMATION \\\"$0 Delete them yourself to remove them too.\\\" /SD IDOK
")
