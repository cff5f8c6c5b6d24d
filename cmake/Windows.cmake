# Windows builds (native with MinGW, or cross from Linux): the programs' resources,
# and an install folder that runs as it is: the executables and dorvik.map
# side by side with the Qt and MinGW run-time DLLs, the windows platform
# plugin, the first start's gem.dat and the licences.
if(NOT WIN32)
  return()
endif()

# Each program's resources (packaging/windows/program.rc.in): an icon of its
# own, the version information of its Properties, and the manifest.
set(DORVIK_RC_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0)
set(DORVIK_RC_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0)
set(DORVIK_RC_COMPANY "Dorvik developers")
set(DORVIK_RC_COPYRIGHT "Copyright (C) 2026 Dorvik developers")
set(DORVIK_RC_LICENCE
    "Free software under the GNU General Public License, version 3 or later (LICENSE.txt)")
set(DORVIK_RC_MANIFEST ${CMAKE_SOURCE_DIR}/packaging/windows/dorvik.manifest)
foreach(entry IN ITEMS "dorvik|Dorvik, the GEM's configuration flags"
                       "traceview|Dorvik trace viewer"
                       "dorvikctl|Dorvik command line, the GEM's configuration flags")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 program)
  list(GET entry 1 DORVIK_RC_DESCRIPTION)
  set(DORVIK_RC_NAME ${program})
  set(DORVIK_RC_FILE ${program}.exe)
  set(DORVIK_RC_ICON ${CMAKE_SOURCE_DIR}/packaging/${program}.ico)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/program.rc.in
                 ${CMAKE_BINARY_DIR}/resources/${program}.rc @ONLY)
  target_sources(${program} PRIVATE ${CMAKE_BINARY_DIR}/resources/${program}.rc)
  set_property(SOURCE ${CMAKE_BINARY_DIR}/resources/${program}.rc APPEND PROPERTY
               OBJECT_DEPENDS ${DORVIK_RC_ICON} ${DORVIK_RC_MANIFEST})
endforeach()

# The Qt DLLs the programs link, and the plugins Qt loads from beside them.
foreach(module IN ITEMS Core Gui Widgets SerialPort)
  install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION .)
endforeach()
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
if(TARGET Qt6::QWindowsVistaStylePlugin)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
endif()

# The MinGW run time: the compiler's C++ and GCC libraries and winpthreads,
# wherever this compiler keeps them, stripped of their debug information (a
# distribution's libstdc++-6.dll carries 20 MB of it).
set(runtime_dlls "")
foreach(dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}")
    find_file(found_${dll} ${dll} PATH_SUFFIXES bin lib)
    set(found ${found_${dll}})
  endif()
  if(NOT EXISTS "${found}")
    message(FATAL_ERROR "The MinGW run-time library ${dll} was not found beside ${CMAKE_CXX_COMPILER}")
  endif()
  set(stripped ${CMAKE_BINARY_DIR}/runtime/${dll})
  add_custom_command(OUTPUT ${stripped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/runtime
    COMMAND ${CMAKE_STRIP} --strip-debug -o ${stripped} ${found}
    DEPENDS ${found} VERBATIM)
  list(APPEND runtime_dlls ${stripped})
endforeach()
add_custom_target(dorvik_runtime_dlls ALL DEPENDS ${runtime_dlls})
install(FILES ${runtime_dlls} DESTINATION .)

# The 16 names of the layout as gem.dat for a first start. A native build
# writes them with dorvik_layout_names; a cross build cannot run that program
# and takes the file a build for the build machine wrote.
set(DORVIK_LAYOUT_NAMES "" CACHE FILEPATH
    "Cross builds: gem.dat written by a native build (<build>/packaging/gem.dat)")
if(NOT DORVIK_LAYOUT_NAMES AND NOT CMAKE_CROSSCOMPILING)
  add_executable(dorvik_layout_names ${CMAKE_SOURCE_DIR}/app/WriteLayoutNames.cpp)
  target_link_libraries(dorvik_layout_names PRIVATE dorvik_app)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/gem.dat
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND dorvik_layout_names ${CMAKE_BINARY_DIR}/packaging/gem.dat
    DEPENDS dorvik_layout_names)
  add_custom_target(dorvik_installed_names ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/gem.dat)
  set(DORVIK_LAYOUT_NAMES ${CMAKE_BINARY_DIR}/packaging/gem.dat)
endif()
if(DORVIK_LAYOUT_NAMES)
  install(FILES ${DORVIK_LAYOUT_NAMES} DESTINATION .)
else()
  message(WARNING "No gem.dat for the packages: pass -DDORVIK_LAYOUT_NAMES=<native build>/packaging/gem.dat")
endif()

install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
# The read-me for Windows users, with the line ends Notepad shows everywhere.
set(DORVIK_VERSION ${PROJECT_VERSION})
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/README.txt
               ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/windows/licenses/ DESTINATION licenses)
