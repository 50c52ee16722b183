#!/usr/bin/env bash
# Builds the Debian package from this build tree with cpack, checks its control fields and
# contents, runs lintian on it as a Debian maintainer would, installs it into the system with
# apt-get, runs the installed programs' entry points from /usr, and purges it again. Needs root
# (exit 77, a skip, otherwise).
#   deb.sh CPACK BUILD_DIR VERSION HOMEPAGE
set -euo pipefail
cpack=$1
build=$2
version=$3
homepage=$4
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
[ "$(field Homepage)" = "$homepage" ] || fail "Homepage is '$(field Homepage)', not $homepage"
# A maintainer who can be written to: "Name <address>", not a reserved example domain.
maintainer=$(field Maintainer)
[[ "$maintainer" =~ ^[^\<\>@]*[^\<\>@\ ]\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\.[^\<\>@\ ]+\>$ ]] ||
    fail "Maintainer '$maintainer' is not 'Name <address>'"
[[ ! "$maintainer" =~ @([^\>]*\.)?(example\.(com|org|net)|example|invalid|localhost|test)\> ]] ||
    fail "Maintainer '$maintainer' has a placeholder address"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins qt6-translations-l10n libdeflate0 zlib1g libc6; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
[[ "$depends" != *libasan* ]] || fail "a sanitizer build was packaged: $depends"
recommends=$(field Recommends)
for package in fonts-ipafont-gothic fonts-liberation2 qt6-wayland; do
    [[ "$recommends" == *"$package"* ]] || fail "Recommends lacks $package: $recommends"
done

# --- contents
dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/contents"
for path in usr/bin/glyphbrowser usr/bin/glyphbrowser-extract \
    usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
    usr/share/thumbnailers/glyphbrowser.thumbnailer \
    usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/icons/hicolor/48x48/apps/$id.png \
    usr/share/man/man1/glyphbrowser.1 usr/share/man/man1/glyphbrowser-extract.1; do
    grep -qE "^\./$path(\.gz)?$" "$tmp/contents" || fail "the package lacks /$path"
done

# --- the programs stripped as dh_strip leaves them: no symbol table, no .comment or .note
dpkg-deb -x "$deb" "$tmp/root"
for program in glyphbrowser glyphbrowser-extract; do
    sections=$(readelf -SW "$tmp/root/usr/bin/$program" | grep -oE '\] \.[^ ]+' | cut -c3-)
    for section in .symtab .comment .note .debug_info; do
        ! grep -qxF -- "$section" <<<"$sections" || fail "/usr/bin/$program keeps its $section section"
    done
done

# --- lintian, as a Debian maintainer runs it: no error and no warning; of its informational tags
# none about hardening (fortified functions, PIE, relro, bindnow) or stripping. The others are shown.
command -v lintian >/dev/null || fail "lintian is not installed (Debian package lintian)"
status=0
lintian --display-info --fail-on error,warning "$deb" >"$tmp/lintian" 2>"$tmp/lintian.err" || status=$?
if [ -s "$tmp/lintian" ]; then
    echo "lintian:"
    cat "$tmp/lintian"
else
    echo "lintian: no tags"
fi
case $status in
0) ;;
2) fail "lintian reports errors or warnings" ;;
*) cat "$tmp/lintian.err" >&2; fail "lintian failed to run (status $status)" ;;
esac
! grep -qE '^I: [^ ]+: (hardening-|binary-has-unneeded-section|unstripped-)' "$tmp/lintian" ||
    fail "lintian reports a hardening flag or a strip missing"

# --- install it into the system, use it, remove it
"${apt[@]}" install --no-install-recommends "$deb" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; fail "apt-get install $deb"; }
dpkg-query -W -f='${Status} ${Version}\n' glyphbrowser | grep -qx "install ok installed $version" ||
    fail "dpkg does not list glyphbrowser $version as installed"

/usr/bin/glyphbrowser-extract --help >"$tmp/help" || fail "/usr/bin/glyphbrowser-extract --help"
head -n 1 "$tmp/help" | grep -q '^Usage: glyphbrowser-extract' || fail "unexpected --help: $(head -n 1 "$tmp/help")"
# The thumbnailer entry's command on the program's own 32x32 icon: twice its size at most.
/usr/bin/glyphbrowser-extract --thumbnail 256 "$build/src/resources/mainicon.ico" "$tmp/thumb.png" ||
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
