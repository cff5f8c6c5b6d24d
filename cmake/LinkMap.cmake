# dorvik_add_link_map(<target>): after <target> is linked, write <executable>.map
# beside it with tools/mapgen. Filled in by the trace facility's build step.
function(dorvik_add_link_map target)
endfunction()
