# Strict warnings, as errors, for the project's own targets only (never for generated or
# third-party code that Qt's build helpers add).
function(glyph_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
