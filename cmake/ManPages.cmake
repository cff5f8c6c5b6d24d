# The manual pages, written in scdoc's plain source under docs/man and turned
# into compressed roff at build time; installed under share/man/man1.
if(WIN32)
  return()
endif()
find_program(SCDOC scdoc REQUIRED)
set(DORVIK_MAN_PAGES dorvik dorvikctl gemsim traceview)
set(man_outputs "")
foreach(page IN LISTS DORVIK_MAN_PAGES)
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.1.scd)
  set(output ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "\"$0\" < \"$1\" | gzip -9n > \"$2\"" ${SCDOC} ${source} ${output}
    DEPENDS ${source}
    COMMENT "Writing the manual page ${page}(1)"
    VERBATIM)
  list(APPEND man_outputs ${output})
endforeach()
add_custom_target(dorvik_man_pages ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
