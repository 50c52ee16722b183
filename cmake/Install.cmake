# Installing Glyphbrowser on a Linux desktop. The programs install from src/app/ and src/tools/; this file
# adds the menu entry, the icons, the AppStream metadata, the manual pages, the thumbnailer entry
# and the documentation folder, all under GNUInstallDirs paths so that any prefix and DESTDIR
# work. The Debian package (cmake/Packaging.cmake) packs the same files.
include(GNUInstallDirs)

set(GLYPH_APP_ID io.github.glyphbrowser.Glyphbrowser)
set(GLYPH_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

set(glyph_maintainer "Glyphbrowser developers <developers@glyphbrowser.org>")
set(GLYPH_DEB_MAINTAINER ${glyph_maintainer}
    CACHE STRING "The maintainer (Name <address>): the Debian package's Maintainer field and changelog")
# Build folders configured before this default keep the former placeholder address in their cache.
if(GLYPH_DEB_MAINTAINER STREQUAL "Glyphbrowser developers <glyphbrowser@example.org>")
  set_property(CACHE GLYPH_DEB_MAINTAINER PROPERTY VALUE ${glyph_maintainer})
endif()
if(NOT GLYPH_DEB_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "GLYPH_DEB_MAINTAINER is '${GLYPH_DEB_MAINTAINER}', not 'Name <address>'")
endif()
# The main window as the end-to-end test draws it (tests/e2e/ScreenTest.cpp), shipped with the
# users' README; software centres load it from the release's sources on the homepage.
set(GLYPH_SCREENSHOT tests/e2e/main-window.png)
set(GLYPH_SCREENSHOT_URL ${PROJECT_HOMEPAGE_URL}/raw/v${PROJECT_VERSION}/${GLYPH_SCREENSHOT})
set(glyph_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/glyphbrowser)
set(glyph_generated ${CMAKE_BINARY_DIR}/packaging)

install(FILES ${GLYPH_PACKAGING_DIR}/${GLYPH_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${GLYPH_PACKAGING_DIR}/${GLYPH_APP_ID}.metainfo.xml.in ${glyph_generated}/${GLYPH_APP_ID}.metainfo.xml @ONLY)
install(FILES ${glyph_generated}/${GLYPH_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${GLYPH_PACKAGING_DIR}/glyphbrowser.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
# The menu entry's type and the program and icon types made its subclasses: offered for them,
# never their default where another program names them (see the file).
install(FILES ${GLYPH_PACKAGING_DIR}/glyphbrowser-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME glyphbrowser.xml)

# The documentation folder: the users' README with the picture it shows, the licence as a
# machine-readable Debian copyright file, and the changelog. (The README.md at the top of the
# sources is the developers'.)
install(FILES ${GLYPH_PACKAGING_DIR}/README.md DESTINATION ${glyph_doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/${GLYPH_SCREENSHOT} DESTINATION ${glyph_doc_dir})
include(${CMAKE_CURRENT_LIST_DIR}/Copyright.cmake)
glyph_write_copyright(${PROJECT_SOURCE_DIR}/LICENSE ${glyph_generated}/copyright)
install(FILES ${glyph_generated}/copyright DESTINATION ${glyph_doc_dir})

# The program icon: the SVG and the PNG sizes rendered from it (packaging/icons/render-icons.sh).
set(GLYPH_ICON_SIZES 16 24 32 48 64 128 256)
set(glyph_hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${GLYPH_PACKAGING_DIR}/icons/${GLYPH_APP_ID}.svg DESTINATION ${glyph_hicolor}/scalable/apps)
foreach(size ${GLYPH_ICON_SIZES})
  install(FILES ${GLYPH_PACKAGING_DIR}/icons/${size}x${size}/${GLYPH_APP_ID}.png
          DESTINATION ${glyph_hicolor}/${size}x${size}/apps)
endforeach()

# Manual pages and the changelog: filled in, and compressed as Debian keeps them when gzip is at
# hand (-n: no name or time stamp in the header, so that builds are reproducible).
find_program(GLYPH_GZIP gzip)
set(glyph_compressed_outputs)
function(glyph_install_compressed template output destination)
  configure_file(${template} ${output} @ONLY)
  if(GLYPH_GZIP)
    get_filename_component(name ${output} NAME)
    add_custom_command(OUTPUT ${output}.gz
                       COMMAND ${GLYPH_GZIP} -9 -n -k -f ${output}
                       DEPENDS ${output}
                       COMMENT "Compressing ${name}"
                       VERBATIM)
    set(output ${output}.gz)
  endif()
  set(glyph_compressed_outputs ${glyph_compressed_outputs} ${output} PARENT_SCOPE)
  install(FILES ${output} DESTINATION ${destination})
endfunction()
foreach(page glyphbrowser glyphbrowser-extract)
  glyph_install_compressed(${GLYPH_PACKAGING_DIR}/man/${page}.1.in ${glyph_generated}/man/${page}.1
                           ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# A native package's changelog (no Debian revision): changelog.gz in Debian's changelog format.
glyph_install_compressed(${GLYPH_PACKAGING_DIR}/changelog.in ${glyph_generated}/changelog ${glyph_doc_dir})
add_custom_target(glyph_docs ALL DEPENDS ${glyph_compressed_outputs})

# Everything installed that a build makes, which the Debian package builds before packing it.
add_custom_target(glyph_installed)
add_dependencies(glyph_installed glyphbrowser glyphbrowser-extract glyph_docs)

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
