# Installing Glyphbrowser on a Linux desktop. The programs install from app/ and tools/; this file
# adds the menu entry, the icons, the AppStream metadata, the manual pages and the thumbnailer
# entry, all under GNUInstallDirs paths so that any prefix and DESTDIR work. The Debian package
# (cmake/Packaging.cmake) packs the same files.
include(GNUInstallDirs)

set(GLYPH_APP_ID io.github.glyphbrowser.Glyphbrowser)
set(GLYPH_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${GLYPH_PACKAGING_DIR}/${GLYPH_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${GLYPH_PACKAGING_DIR}/${GLYPH_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${GLYPH_PACKAGING_DIR}/glyphbrowser.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/glyphbrowser)

# The program icon: the SVG and the PNG sizes rendered from it (packaging/icons/render-icons.sh).
set(GLYPH_ICON_SIZES 16 24 32 48 64 128 256)
set(glyph_hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${GLYPH_PACKAGING_DIR}/icons/${GLYPH_APP_ID}.svg DESTINATION ${glyph_hicolor}/scalable/apps)
foreach(size ${GLYPH_ICON_SIZES})
  install(FILES ${GLYPH_PACKAGING_DIR}/icons/${size}x${size}/${GLYPH_APP_ID}.png
          DESTINATION ${glyph_hicolor}/${size}x${size}/apps)
endforeach()

# Manual pages: the version filled in, compressed as Debian keeps them when gzip is at hand.
find_program(GLYPH_GZIP gzip)
set(glyph_man_outputs)
foreach(page glyphbrowser glyphbrowser-extract)
  set(glyph_man ${CMAKE_BINARY_DIR}/packaging/man/${page}.1)
  configure_file(${GLYPH_PACKAGING_DIR}/man/${page}.1.in ${glyph_man} @ONLY)
  if(GLYPH_GZIP)
    add_custom_command(OUTPUT ${glyph_man}.gz
                       COMMAND ${GLYPH_GZIP} -9 -n -k -f ${glyph_man}
                       DEPENDS ${glyph_man}
                       COMMENT "Compressing the manual page ${page}.1"
                       VERBATIM)
    set(glyph_man ${glyph_man}.gz)
  endif()
  list(APPEND glyph_man_outputs ${glyph_man})
  install(FILES ${glyph_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(glyph_manpages ALL DEPENDS ${glyph_man_outputs})

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
