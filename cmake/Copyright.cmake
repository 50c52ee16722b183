# The Debian copyright file (machine-readable format 1.0) from the project's LICENSE, so that the
# licence text is kept in one place: packaging/copyright.in with the copyright holders and the
# licence's text filled in, the text indented by one space and its empty lines written as " .".
function(glyph_write_copyright license output)
  file(READ ${license} content)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license})
  if(NOT content MATCHES "^MIT License\n+((Copyright \\(c\\) [^\n]+\n)+)\n*(.+)$")
    message(FATAL_ERROR "${license} is no longer the MIT licence with its copyright lines: "
                        "update packaging/copyright.in and cmake/Copyright.cmake")
  endif()
  set(holders "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_3}" text)
  string(REGEX REPLACE "Copyright \\(c\\) " "" holders "${holders}")
  string(STRIP "${holders}" holders)
  string(REPLACE "\n" "\n           " glyph_copyright "${holders}")
  string(REPLACE "\n" "\n " text " ${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" glyph_license_text "${text}") # runs of empty lines
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${output} @ONLY)
endfunction()
