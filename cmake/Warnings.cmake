# Strict warnings for the project's own targets only (never for generated or third-party code that
# Qt's build helpers add); as errors where GLYPH_WERROR is on (the test command and CI), so that a
# newer compiler's new warning does not stop someone building a release.
function(glyph_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(GLYPH_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
