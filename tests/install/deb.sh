#!/usr/bin/env bash
# Builds the Debian package from this build tree with cpack, checks its control fields and
# contents, installs it into the system with apt-get, runs the installed programs' entry points
# from /usr, and purges it again. Needs root (exit 77, a skip, otherwise).
#   deb.sh CPACK BUILD_DIR VERSION
set -euo pipefail
cpack=$1
build=$2
version=$3
id=io.github.glyphbrowser.Glyphbrowser

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing the .deb into the system needs root (apt-get); run the tests as root"
    exit 77
fi

tmp=$(mktemp -d)
chmod 755 "$tmp" # apt's download user reads the package from here
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -y -q -o DPkg::Lock::Timeout=300)
cleanup() {
    if dpkg-query -W -f='${Status}' glyphbrowser 2>/dev/null | grep -q 'ok installed'; then
        "${apt[@]}" purge glyphbrowser >"$tmp/purge.log" 2>&1 || cat "$tmp/purge.log" >&2
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# --- build the package from what this build tree installs
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; fail "cpack -G DEB"; }
debs=("$tmp"/glyphbrowser_"$version"_*.deb)
[ -f "${debs[0]}" ] || { ls "$tmp"; fail "no glyphbrowser_${version}_*.deb"; }
deb=${debs[0]}
echo "built $(basename "$deb")"

# --- control fields
dpkg-deb -I "$deb" | tee "$tmp/info"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = glyphbrowser ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = graphics ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins qt6-translations-l10n libspng0 libc6; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
[[ "$depends" != *libasan* ]] || fail "a sanitizer build was packaged: $depends"
[[ "$(field Recommends)" == *fonts-ipafont-gothic* ]] || fail "Recommends lacks a Japanese font"

# --- contents
dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/contents"
for path in usr/bin/glyphbrowser usr/bin/glyphbrowser-extract \
    usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
    usr/share/thumbnailers/glyphbrowser.thumbnailer \
    usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/icons/hicolor/48x48/apps/$id.png \
    usr/share/man/man1/glyphbrowser.1 usr/share/man/man1/glyphbrowser-extract.1; do
    grep -qE "^\./$path(\.gz)?$" "$tmp/contents" || fail "the package lacks /$path"
done

# --- install it into the system, use it, remove it
"${apt[@]}" install --no-install-recommends "$deb" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; fail "apt-get install $deb"; }
dpkg-query -W -f='${Status} ${Version}\n' glyphbrowser | grep -qx "install ok installed $version" ||
    fail "dpkg does not list glyphbrowser $version as installed"

/usr/bin/glyphbrowser-extract --help >"$tmp/help" || fail "/usr/bin/glyphbrowser-extract --help"
head -n 1 "$tmp/help" | grep -q '^Usage: glyphbrowser-extract' || fail "unexpected --help: $(head -n 1 "$tmp/help")"
# The thumbnailer entry's command on the program's own 32x32 icon: twice its size at most.
/usr/bin/glyphbrowser-extract --thumbnail 256 "$build/resources/mainicon.ico" "$tmp/thumb.png" ||
    fail "/usr/bin/glyphbrowser-extract --thumbnail"
file -b "$tmp/thumb.png" | grep -q '^PNG image data, 64 x 64,' || fail "thumbnail is $(file -b "$tmp/thumb.png")"
[ "$(command -v glyphbrowser)" = /usr/bin/glyphbrowser ] || fail "glyphbrowser is not on PATH"
# Minimal systems may keep dpkg from unpacking manual pages (path-exclude); the package's list
# above already shows them.
if [ -e /usr/share/man/man1/glyphbrowser-extract.1.gz ] || [ -e /usr/share/man/man1/glyphbrowser-extract.1 ]; then
    man -w glyphbrowser-extract | grep -q '^/usr/share/man/man1/' || fail "man cannot find glyphbrowser-extract"
else
    echo "note: dpkg did not unpack the manual pages (path-exclude in /etc/dpkg/dpkg.cfg.d)"
fi
desktop-file-validate /usr/share/applications/$id.desktop || fail "installed desktop entry"

"${apt[@]}" purge glyphbrowser >"$tmp/purge.log" 2>&1 || { cat "$tmp/purge.log"; fail "apt-get purge"; }
[ ! -e /usr/bin/glyphbrowser-extract ] || fail "/usr/bin/glyphbrowser-extract left after purge"
[ ! -e /usr/share/applications/$id.desktop ] || fail "the desktop entry was left after purge"
echo "installed, ran and purged $(basename "$deb")"
