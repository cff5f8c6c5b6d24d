# Run by cpack after the packages are made (CPACK_POST_BUILD_SCRIPTS). CPack's
# -dbgsym package lists its files in md5sums under the absolute path of
# cpack's own work folder, and has no documentation folder; dpkg --verify and
# lintian both refuse that. Repack it with the paths dpkg expects and the
# documentation folder a debug package shares with its program's package.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "-dbgsym_.*\\.ddeb$")
    continue()
  endif()
  set(root "${package}.d")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND dpkg-deb -R "${package}" "${root}" COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE debug_files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/usr/*")
  list(SORT debug_files)
  # Debug symbols are data, not programs: 0644, as dh_strip leaves them.
  foreach(f IN LISTS debug_files)
    if(f MATCHES "\\.debug$")
      file(CHMOD "${root}/${f}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endforeach()
  set(md5sums "")
  foreach(f IN LISTS debug_files)
    file(MD5 "${root}/${f}" sum)
    string(APPEND md5sums "${sum}  ${f}\n")
  endforeach()
  file(WRITE "${root}/DEBIAN/md5sums" "${md5sums}")
  file(MAKE_DIRECTORY "${root}/usr/share/doc")
  file(CREATE_LINK dorvik "${root}/usr/share/doc/dorvik-dbgsym" SYMBOLIC)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b "${root}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${root}")
endforeach()
