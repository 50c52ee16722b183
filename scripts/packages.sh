# Shared by scripts/run.sh and scripts/test.sh: installs the Debian packages a step needs when they
# are missing (apt-get as root; otherwise prints the same apt-get command, with sudo, and stops).
# An argument "a|b|c" is a choice, as in a package's Depends: met when any of them is installed,
# otherwise the first is installed.

glyph_packages_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# A font with Japanese glyphs (the user interface is Japanese): the choice the Debian package
# depends on, from the same list (packaging/japanese-font-packages).
JAPANESE_FONT=$(grep -E '^[a-z0-9]' "$glyph_packages_root/packaging/japanese-font-packages" | paste -sd'|')

# Building and running the program (Qt's Japanese translations for its standard dialogs).
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
                libdeflate-dev zlib1g-dev pkg-config qt6-translations-l10n "$JAPANESE_FONT" fonts-liberation2)
# Running every test: the PNG decoders the program's own is held to and measured against (libspng,
# libpng), the formatter the production code is checked with, the sanitizer and fuzzing
# compiler, the X server for the end-to-end tests and
# the tools that drive and observe it, the desktop-integration validators, the tools the install
# tests read manual pages, metadata, fonts and the program icon's SVG with, lintian for the Debian
# package, the desktop's own tools that say which program opens a file type (gio, xdg-mime) with
# the programs that make the MIME database and the menu entries' cache they read,
# and the desktops' thumbnail services the thumbnailer test drives (Xfce's tumbler on a D-Bus
# session bus, GNOME's thumbnail factory through Python with its bubblewrap sandbox), and the
# Wayland pass: Qt's Wayland plugin, a headless compositor (sway) with the tools that type, read the
# clipboard and take the screen, and the accessibility bus through which it reads window texts.
TEST_PACKAGES=("${BUILD_PACKAGES[@]}" libspng-dev libpng-dev clang-format-14 clang-14 libclang-rt-14-dev llvm-14 xvfb xauth xdotool xclip
               wmctrl imagemagick x11-utils util-linux desktop-file-utils appstream dpkg-dev file openbox
               librsvg2-bin libxml2-utils man-db fontconfig libglib2.0-bin xdg-utils shared-mime-info
               tumbler dbus python3-gi gir1.2-gnomedesktop-3.0
               bubblewrap lintian qt6-wayland sway wtype wl-clipboard grim at-spi2-core)

need_packages() {
    local missing=() choice p met
    for choice in "$@"; do
        met=
        for p in ${choice//|/ }; do
            if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
                met=1
                break
            fi
        done
        [ -n "$met" ] || missing+=("${choice%%|*}")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    # One command for both: what root runs is what a user is told to run.
    local install=(install --no-install-recommends "${missing[@]}")
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        DEBIAN_FRONTEND=noninteractive apt-get -q update
        DEBIAN_FRONTEND=noninteractive apt-get -y -q "${install[@]}"
    else
        echo "Missing Debian packages. Install them first with:" >&2
        echo "  sudo apt-get update && sudo apt-get ${install[*]}" >&2
        exit 1
    fi
}
