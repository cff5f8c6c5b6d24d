# dorvik_add_link_map(<target>): after <target> is linked, write <executable>.map
# beside it with tools/mapgen. The trace facility reads that map at start-up.
function(dorvik_add_link_map target)
  if(WIN32)
    return()  # mapgen reads ELF executables only
  endif()
  add_dependencies(${target} mapgen)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:mapgen> $<TARGET_FILE:${target}>
    COMMENT "Writing the link map of ${target}"
    VERBATIM)
endfunction()
