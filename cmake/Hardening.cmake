# Linux builds, from which the Debian package is made, take the hardening
# flags that dpkg-buildflags gives a package build: _FORTIFY_SOURCE, the
# stack protector, full RELRO with BIND_NOW (PIE is the compiler's default).
# Its -O and -g stay the build type's, and its reproducible-build path
# mapping is left out: the link map names the source files as the build saw
# them. Not with the sanitizers (fortified calls bypass their checks), and not
# for Windows.
option(DORVIK_HARDENING "Build with the hardening flags of dpkg-buildflags (package builds)" ON)
# Whether the programs come out hardened as a package build's: the package
# test looks for every hardening mark only then.
set(DORVIK_HARDENED OFF)
if(WIN32 OR DORVIK_SANITIZE OR NOT DORVIK_HARDENING)
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags not found (package dpkg-dev): building without its hardening flags")
  return()
endif()

function(dorvik_package_flags variable out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
            ${DPKG_BUILDFLAGS} --get ${variable}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

dorvik_package_flags(CPPFLAGS cppflags)
dorvik_package_flags(CFLAGS cflags)
dorvik_package_flags(CXXFLAGS cxxflags)
dorvik_package_flags(LDFLAGS ldflags)
message(STATUS "Package hardening: ${cppflags} ${cxxflags} ${ldflags}")
# _FORTIFY_SOURCE needs an optimising build; a Debug build would warn in every file.
foreach(flag IN LISTS cppflags)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
endforeach()
foreach(flag IN LISTS cflags)
  add_compile_options($<$<COMPILE_LANGUAGE:C>:${flag}>)
endforeach()
foreach(flag IN LISTS cxxflags)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()
add_link_options(${ldflags})
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(DORVIK_HARDENED ON)
endif()
