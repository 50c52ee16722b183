# ASan + UBSan for the whole build (used by the hardening pass of scripts/test.sh), with libstdc++'s
# assertions: an unchecked `*` on an empty std::optional, or an index past a container's end,
# aborts instead of reading garbage.
if(GLYPH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
endif()
