# The Debian package: `cpack -G DEB` in the build folder writes glyphbrowser_VERSION_ARCH.deb with
# the files that cmake --install puts under /usr. Run-time libraries come from dpkg-shlibdeps
# (Debian package dpkg-dev); Qt's platform plug-ins and its translations (the standard dialogs in
# Japanese) are no linked library and are named here. The maintainer (GLYPH_DEB_MAINTAINER) and
# the documentation folder are set in cmake/Install.cmake; the Homepage field is the project's
# HOMEPAGE_URL, as is the AppStream homepage.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glyphbrowser)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Glyphbrowser developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show the icons inside Windows program files")
# The extended description, one line per line of the control file ("." for an empty one).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Glyphbrowser shows the icons stored inside Windows program files on a Linux"
  "desktop, without Wine: PE32 and PE32+ executables and libraries, 16-bit NE"
  "files and .ico files. Every icon of a file appears at 32x32 and 16x16, ready"
  "to copy or to save as a BMP or ICO file. The user interface is in Japanese."
  "."
  "The package also holds glyphbrowser-extract, which lists the icons of a file"
  "and writes them as PNG files for scripts, and a thumbnailer that shows these"
  "icons in file managers.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The staged files stripped and their modes set as Debian's dh_strip and dh_fixperms do it (the
# strip of CPACK_STRIP_FILES keeps the compiler's .comment section; the staged folders would take
# the packager's umask).
# The files packed built first: cpack installs from the build folder without building (with Ninja
# not even the preinstall step), and a folder the run command (scripts/run.sh) built holds the
# programs alone, not the manual pages or the changelog.
configure_file(${GLYPH_PACKAGING_DIR}/build-packed.cmake.in ${CMAKE_BINARY_DIR}/packaging/build-packed.cmake @ONLY)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_BINARY_DIR}/packaging/build-packed.cmake)
configure_file(${GLYPH_PACKAGING_DIR}/fix-staged.cmake.in ${CMAKE_BINARY_DIR}/packaging/fix-staged.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/packaging/fix-staged.cmake)
# ... and the .deb's own members given the modes dpkg-deb gives them, whatever the umask.
set(CPACK_POST_BUILD_SCRIPTS ${GLYPH_PACKAGING_DIR}/fix-archive.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${GLYPH_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The user interface is Japanese: without a font with its glyphs (apt-get install
# --no-install-recommends on a system with none) every menu, label and the status line would show
# boxes, so one of Debian's Japanese fonts is a dependency, not a recommendation. The choice is
# packaging/japanese-font-packages, which scripts/run.sh and scripts/test.sh install from too.
file(STRINGS ${GLYPH_PACKAGING_DIR}/japanese-font-packages glyph_japanese_fonts REGEX "^[a-z0-9]")
if(NOT glyph_japanese_fonts)
  message(FATAL_ERROR "no package in ${GLYPH_PACKAGING_DIR}/japanese-font-packages")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GLYPH_PACKAGING_DIR}/japanese-font-packages)
list(JOIN glyph_japanese_fonts " | " glyph_japanese_font)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, ${glyph_japanese_font}")
# Latin text in the metrics the interface was drawn for; Qt's Wayland plug-in lets it run in a
# Wayland session without XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2 | fonts-urw-base35, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
