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
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
# The user interface is Japanese: a font with its glyphs. Qt's Wayland plug-in lets it run in a
# Wayland session without XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-ipafont-gothic | fonts-noto-cjk, fonts-liberation2 | fonts-urw-base35, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
