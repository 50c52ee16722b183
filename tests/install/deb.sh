#!/usr/bin/env bash
# Builds the Debian package from this build tree with cpack, checks its control fields and
# contents, runs lintian on it as a Debian maintainer would, installs it into the system with
# apt-get, runs the installed programs' entry points from /usr, and purges it again. Needs root
# (exit 77, a skip, otherwise).
#   deb.sh CPACK BUILD_DIR VERSION HOMEPAGE SOURCE_DIR
set -euo pipefail
cpack=$1
build=$2
version=$3
homepage=$4
source_dir=$5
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
# A font with Japanese glyphs is a dependency, not a recommendation: the Japanese interface is
# boxes without one. The choice is packaging/japanese-font-packages in its order, the one the
# run and test commands install from (scripts/packages.sh).
fonts=$(grep -E '^[a-z0-9]' "$source_dir/packaging/japanese-font-packages")
font_choice=$(paste -sd'|' <<<"$fonts")
[[ ", $depends," == *", ${font_choice//|/ | },"* ]] ||
    fail "Depends lacks the Japanese font choice (${font_choice//|/ | }): $depends"
# shellcheck disable=SC2016
build_packages=$(bash -c 'source "$1/scripts/packages.sh" && printf "%s\n" "${BUILD_PACKAGES[@]}"' - "$source_dir")
grep -qxF "$font_choice" <<<"$build_packages" || fail "the run and test commands do not install from the same font choice"
# Each a package Debian has, or the virtual one its fonts provide (where apt's lists are there).
lists=
if [[ "$(apt-cache policy fonts-ipafont-gothic 2>/dev/null)" =~ Candidate:\ [0-9] ]]; then
    lists=1
    for package in $fonts; do
        apt-cache show "$package" >/dev/null 2>&1 ||
            [ -n "$(apt-cache showpkg "$package" 2>/dev/null | sed -n '/^Reverse Provides:/,${/^Reverse/d;p}')" ] ||
            fail "Depends names $package, which apt does not know"
    done
else
    echo "note: apt's package lists are missing; the font packages' names are not looked up"
fi
recommends=$(field Recommends)
for package in fonts-liberation2 qt6-wayland; do
    [[ "$recommends" == *"$package"* ]] || fail "Recommends lacks $package: $recommends"
done
for package in $fonts; do
    [[ "$recommends" != *"$package"* ]] || fail "Recommends still names $package: $recommends"
done

# --- contents
dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/contents"
for path in usr/bin/glyphbrowser usr/bin/glyphbrowser-extract \
    usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
    usr/share/thumbnailers/glyphbrowser.thumbnailer usr/share/mime/packages/glyphbrowser.xml \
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

# --- a system with no font with Japanese glyphs gets one from installing the package without
# recommended packages: apt-get's simulation against this system's package status less every
# package that holds such a font
if [ -n "$lists" ]; then
    command -v fc-list >/dev/null || fail "fc-list is not installed (Debian package fontconfig)"
    held=$(fc-list :lang=ja file | sed 's/: *$//' | while read -r file; do readlink -f "$file"; done |
        sort -u | xargs -r dpkg -S 2>/dev/null | cut -d: -f1 | tr ',' '\n' | sed 's/ //g;/^$/d' | sort -u)
    awk -v drop="$(echo $held)" '
        BEGIN { RS = ""; ORS = "\n\n"; n = split(drop, d, " "); for (i = 1; i <= n; i++) gone[d[i]] = 1 }
        { if (match($0, /(^|\n)Package: [^\n]+/)) { p = substr($0, RSTART, RLENGTH); sub(/.*Package: /, "", p)
              if (p in gone) next }
          print }' /var/lib/dpkg/status >"$tmp/status"
    apt-get -s -o Dir::State::status="$tmp/status" -o Debug::NoLocking=1 install --no-install-recommends \
        "$deb" >"$tmp/simulated.log" 2>&1 || { cat "$tmp/simulated.log"; fail "apt-get -s install $deb"; }
    installed_font=$(sed -n 's/^Inst \([^ ]*\) .*/\1/p' "$tmp/simulated.log" | grep -xF "$fonts" || true)
    echo "without a Japanese font ($(echo $held) taken away), installing brings: ${installed_font:-nothing}"
    [ -n "$installed_font" ] || { cat "$tmp/simulated.log"; fail "installing on a system with no Japanese font brings none"; }
else
    echo "note: apt's package lists are missing; installing on a system without a Japanese font is not simulated"
fi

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
# Installed without recommended packages, the system has a font with Japanese glyphs.
[ -n "$(fc-list :lang=ja family)" ] || fail "no font with Japanese glyphs after installing without recommends"
# shared-mime-info's trigger merged the package's MIME definitions into the system's database.
grep -qx 'application/x-ms-dos-executable application/x-glyphbrowser-icons' /usr/share/mime/subclasses ||
    fail "the MIME database does not have the package's definitions after installing"

"${apt[@]}" purge glyphbrowser >"$tmp/purge.log" 2>&1 || { cat "$tmp/purge.log"; fail "apt-get purge"; }
[ ! -e /usr/bin/glyphbrowser-extract ] || fail "/usr/bin/glyphbrowser-extract left after purge"
[ ! -e /usr/share/applications/$id.desktop ] || fail "the desktop entry was left after purge"
! grep -q glyphbrowser /usr/share/mime/subclasses /usr/share/mime/types ||
    fail "the MIME database keeps the package's definitions after purge"
echo "installed, ran and purged $(basename "$deb")"
