# Debian's hardening flags (fortified libc calls, stack protector, read-only relocations bound at
# start-up, PIE from the compiler's default) for every build that optimises, taken from
# dpkg-buildflags as a Debian package build takes them, so that `cmake --build` and `cpack` from a
# plain build folder make the same binaries as a maintainer's build. The build type keeps the say
# over optimisation and debug information (-O and -g are left out). Sanitizer and fuzzing builds
# go without: _FORTIFY_SOURCE's checked calls hide faults from AddressSanitizer.
set(glyph_hardening_default ON)
if(GLYPH_SANITIZE OR GLYPH_FUZZ)
  set(glyph_hardening_default OFF)
endif()
option(GLYPH_HARDENING "Compile and link with the hardening flags of dpkg-buildflags" ${glyph_hardening_default})

find_program(GLYPH_DPKG_BUILDFLAGS dpkg-buildflags)
if(GLYPH_HARDENING AND NOT GLYPH_DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags (Debian package dpkg-dev) not found: building without Debian's hardening flags")
elseif(GLYPH_HARDENING AND NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  # _FORTIFY_SOURCE needs an optimising build; glibc warns (an error with -Werror) otherwise.
  message(STATUS "Hardening flags left out: build type '${CMAKE_BUILD_TYPE}' does not optimise")
elseif(GLYPH_HARDENING)
  # hardening=+all adds -z now (bindnow) to Debian's default set.
  function(glyph_buildflags variable out)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${GLYPH_DPKG_BUILDFLAGS} --get ${variable}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed (${status})")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*)$")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  glyph_buildflags(CPPFLAGS glyph_cppflags)
  glyph_buildflags(CXXFLAGS glyph_cxxflags)
  glyph_buildflags(CFLAGS glyph_cflags)
  glyph_buildflags(LDFLAGS glyph_ldflags)
  add_compile_options(${glyph_cppflags} "$<$<COMPILE_LANGUAGE:CXX>:${glyph_cxxflags}>"
                      "$<$<COMPILE_LANGUAGE:C>:${glyph_cflags}>")
  add_link_options(${glyph_ldflags})
  list(JOIN glyph_cppflags " " glyph_shown_cpp)
  list(JOIN glyph_cxxflags " " glyph_shown_cxx)
  list(JOIN glyph_ldflags " " glyph_shown_ld)
  message(STATUS "Hardening (dpkg-buildflags): ${glyph_shown_cpp} ${glyph_shown_cxx} ${glyph_shown_ld}")
endif()
