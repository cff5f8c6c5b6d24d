# Runs in cpack before each Windows package is made (CPACK_PRE_BUILD_SCRIPTS):
# in the installer's files, gem.dat becomes first-start\gem.dat (see
# WindowsPackaging.cmake); the ZIP keeps it beside the executable.
if(CPACK_GENERATOR STREQUAL "NSIS")
  file(GLOB_RECURSE names "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*gem.dat")
  foreach(file IN LISTS names)
    get_filename_component(folder ${file} DIRECTORY)
    file(MAKE_DIRECTORY ${folder}/first-start)
    file(RENAME ${file} ${folder}/first-start/gem.dat)
  endforeach()
endif()
