#!/usr/bin/env bash
# Installs the build into a private DESTDIR (prefix /usr) and checks what lands there: every file,
# the menu entry and the metadata against the freedesktop and AppStream validators and this
# machine's MIME database, the package's MIME definitions merged into a copy of it, the
# thumbnailer entry's types, the manual pages, and the installed programs, the documentation folder.
# (Which program then opens a file: defaults.sh.)
#   install_tree.sh CMAKE BUILD_DIR VERSION ICON_SIZES SOURCE_DIR HOMEPAGE
set -euo pipefail
cmake=$1
build=$2
version=$3
read -r -a sizes <<<"$4"
source_dir=$5
homepage=$6

id=io.github.glyphbrowser.Glyphbrowser
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

install_to_tmp
desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
thumbnailer=$usr/share/thumbnailers/glyphbrowser.thumbnailer
mime_package=$usr/share/mime/packages/glyphbrowser.xml
# The menu entry's own type, of which the MIME definitions make the program and icon types
# subclasses (packaging/glyphbrowser-mime.xml says why).
own_type=application/x-glyphbrowser-icons
# The names shared-mime-info gives program and icon files that Debian 12's 2.2 does not know:
# newer versions' (x-ms-dos-executable became an alias of x-msdownload, with PE and NE subtypes).
newer_types="application/x-msdownload application/vnd.microsoft.portable-executable application/x-ms-ne-executable"

# --- every file in its place
for program in glyphbrowser glyphbrowser-extract; do
    [ -x "$usr/bin/$program" ] || fail "bin/$program missing or not executable"
    # No path into the build tree is left in the installed programs.
    if readelf -d "$usr/bin/$program" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -q "$build"; then
        fail "bin/$program keeps the build tree's RUNPATH"
    fi
done
for file in "$desktop" "$metainfo" "$thumbnailer" "$mime_package" \
    "$usr/share/icons/hicolor/scalable/apps/$id.svg"; do
    [ -f "$file" ] || fail "${file#"$tmp/root"} missing"
done
for size in "${sizes[@]}"; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    if [ ! -f "$png" ]; then
        fail "${png#"$tmp/root"} missing"
    elif ! file -b "$png" | grep -q "^PNG image data, $size x $size,"; then
        fail "${png#"$tmp/root"} is $(file -b "$png")"
    fi
done
for size in 16 32 48 64 128 256; do
    [[ " ${sizes[*]} " == *" $size "* ]] || fail "no ${size}x${size} icon"
done
file -b "$usr/share/icons/hicolor/scalable/apps/$id.svg" | grep -q SVG || fail "the scalable icon is no SVG"

# --- manual pages: present (compressed or not), every section, clean troff
for page in glyphbrowser glyphbrowser-extract; do
    man=$usr/share/man/man1/$page.1
    if [ -f "$man.gz" ]; then
        zcat "$man.gz" >"$tmp/$page.1"
    elif [ -f "$man" ]; then
        cp "$man" "$tmp/$page.1"
    else
        fail "share/man/man1/$page.1(.gz) missing"
        continue
    fi
    grep -q "^\.TH $(tr '[:lower:]' '[:upper:]' <<<"$page") 1 .*\"Glyphbrowser $version\"" "$tmp/$page.1" ||
        fail "$page.1: no .TH line with version $version"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
        grep -q "^\.SH \"\?$section\"\?$" "$tmp/$page.1" || fail "$page.1: no $section section"
    done
    # On the terminal's device, as man shows the pages: glyphbrowser.1 names the Japanese menu
    # items, which the PostScript device's fonts lack.
    warnings=$(groff -man -ww -z -K utf8 -Tutf8 "$tmp/$page.1" 2>&1 || true)
    [ -z "$warnings" ] || fail "$page.1: groff warns: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$tmp/$page.1" >"$tmp/$page.txt" 2>/dev/null ||
        fail "$page.1 does not format"
done
# The extract page documents the listing, every option of --help, and the exit codes.
if [ -f "$tmp/glyphbrowser-extract.txt" ]; then
    text=$(tr -s ' \n' '  ' <"$tmp/glyphbrowser-extract.txt" | sed 's/‐ //g')
    for topic in "POS:WxHxBPP" "#ID" "--png DIR" "--thumbnail SIZE" "--help" "%s %i %o" \
        "twice its own size"; do
        [[ "$text" == *"$topic"* ]] || fail "glyphbrowser-extract.1 does not mention $topic"
    done
    for option in $("$usr/bin/glyphbrowser-extract" --help | grep -oE -- '--[a-z]+' | sort -u); do
        [[ "$text" == *"$option"* ]] || fail "glyphbrowser-extract.1 lacks $option from --help"
    done
    for status in 0 1 2; do
        grep -q "^\.B $status$" "$tmp/glyphbrowser-extract.1" || fail "exit status $status undocumented"
    done
fi

# --- the menu entry
if [ -f "$desktop" ]; then
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || echo "desktop-file-validate: $out"
    entry() { sed -n "/^\[Desktop Entry\]/,/^\[/{s/^$1=//p}" "$desktop"; }
    [ "$(entry Exec)" = "glyphbrowser %f" ] || fail "Exec is '$(entry Exec)'"
    [ "$(entry Type)" = Application ] || fail "Type is not Application"
    [ "$(entry Icon)" = "$id" ] || fail "Icon is '$(entry Icon)'"
    [ -n "$(entry 'Name\[ja\]')" ] || fail "no Name[ja]"
    [ -n "$(entry 'Comment\[ja\]')" ] || fail "no Comment[ja]"
    [[ ";$(entry Categories)" == *";Graphics;"* ]] || fail "not in the Graphics menu"
    # Not the program and icon types (whose first entry in mimeinfo.cache's order would open
    # them where no default is set): the type the MIME definitions make their parent.
    [ "$(entry MimeType)" = "$own_type;" ] || fail "MimeType is '$(entry MimeType)', not '$own_type;'"
fi

# --- the MIME definitions: merged into a copy of this machine's database, they give the program
# and icon types the menu entry's type as a parent, and no file another type
if [ -f "$mime_package" ]; then
    xmllint --noout "$mime_package" || fail "share/mime/packages/glyphbrowser.xml is not well-formed"
    for with in without with; do
        mkdir -p "$tmp/mime-$with/packages"
        cp /usr/share/mime/packages/freedesktop.org.xml "$tmp/mime-$with/packages/"
        [ "$with" = without ] || cp "$mime_package" "$tmp/mime-$with/packages/"
        PKGSYSTEM_ENABLE_FSYNC=0 update-mime-database "$tmp/mime-$with" >"$tmp/mime-$with.log" 2>&1 ||
            fail "update-mime-database with the package's definitions: $(cat "$tmp/mime-$with.log")"
    done
    parents=$(grep " $own_type$" "$tmp/mime-with/subclasses" | cut -d' ' -f1 | sort | tr '\n' ' ')
    [ "$parents" = "application/x-ms-dos-executable application/x-msdownload image/vnd.microsoft.icon " ] ||
        fail "the MIME definitions make ($parents) subclasses of $own_type"
    grep -qxF "$own_type" "$tmp/mime-with/types" || fail "$own_type is not a type of the merged database"
    for table in globs2 magic treemagic aliases; do
        cmp -s "$tmp/mime-without/$table" "$tmp/mime-with/$table" ||
            fail "the MIME definitions change the database's $table: they must change no file's type"
    done
fi

# --- the thumbnailer entry: the tool's option, and every name of the program and icon types that
# some version of shared-mime-info knows (thumbnailers are looked up by a file's own type)
if [ -f "$thumbnailer" ]; then
    thumb() { sed -n "/^\[Thumbnailer Entry\]/,/^\[/{s/^$1=//p}" "$thumbnailer"; }
    [ "$(thumb TryExec)" = glyphbrowser-extract ] || fail "thumbnailer TryExec is '$(thumb TryExec)'"
    [ "$(thumb Exec)" = "glyphbrowser-extract --thumbnail %s %i %o" ] ||
        fail "thumbnailer Exec is '$(thumb Exec)'"
    thumb_types=$(thumb MimeType | tr ';' '\n' | sed '/^$/d' | sort)
    expected_types=$(printf '%s\n' application/x-ms-dos-executable $newer_types image/vnd.microsoft.icon \
        image/x-icon | sort)
    [ "$thumb_types" = "$expected_types" ] ||
        fail "thumbnailer MimeType is ($(echo $thumb_types)), not ($(echo $expected_types))"
    # Each known to this machine's database (as a type or an alias) or a newer version's name.
    for type in $thumb_types; do
        grep -qxF "$type" /usr/share/mime/types || grep -q "^$type " /usr/share/mime/aliases ||
            [[ " $newer_types " == *" $type "* ]] || fail "thumbnailer type $type is known to no shared-mime-info"
    done
    for type in application/x-ms-dos-executable image/vnd.microsoft.icon; do
        grep -qxF "$type" /usr/share/mime/types || fail "$type is unknown to /usr/share/mime"
    done
fi

# --- the AppStream metadata
if [ -f "$metainfo" ]; then
    out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
    echo "appstreamcli validate --no-net --pedantic: $out"
    out=$(appstreamcli validate-tree --no-net "$tmp/root" 2>&1) || fail "appstreamcli validate-tree: $out"
    xml() { xmllint --xpath "$1" "$metainfo" 2>/dev/null || true; }
    [ "$(xml 'string(/component/id)')" = "$id" ] || fail "metainfo id is not $id"
    [ "$(xml 'string(/component/launchable[@type="desktop-id"])')" = "$id.desktop" ] ||
        fail "metainfo launchable is not $id.desktop"
    [ "$(xml 'string(/component/releases/release[1]/@version)')" = "$version" ] ||
        fail "the newest release is not $version"
    [ "$(xml 'string(/component/project_license)')" = MIT ] || fail "project_license is not MIT"
    for program in $(xml '/component/provides/binary/text()'); do
        [ -x "$usr/bin/$program" ] || fail "metainfo provides $program, which is not installed"
    done
    for type in $(xml '/component/provides/mediatype/text()'); do
        grep -qx "$type $own_type" "$tmp/mime-with/subclasses" 2>/dev/null ||
            fail "metainfo mediatype $type is not a type the package offers the program for"
    done
    [ "$(xml 'string(/component/url[@type="homepage"])')" = "$homepage" ] ||
        fail "the homepage url is '$(xml 'string(/component/url[@type="homepage"])')', not $homepage"
    [ -n "$(xml 'string(/component/developer[@id]/name)')" ] || fail "no <developer id> with a <name>"
    [ "$(xml 'string(/component/content_rating/@type)')" = oars-1.1 ] || fail "no OARS 1.1 content rating"
    [ -n "$(xml 'string(/component/releases/release[1]/@date)')" ] || fail "the newest release has no date"
    # The screenshot: the picture shipped in the documentation folder, at its place in this
    # version's sources on the homepage.
    shot=$(xml 'string(/component/screenshots/screenshot[@type="default"]/image[@type="source"])')
    prefix="$homepage/raw/v$version/"
    if [[ "$shot" != "$prefix"* ]]; then
        fail "the default screenshot '$shot' is not under $prefix"
    elif ! cmp -s "$source_dir/${shot#"$prefix"}" "$usr/share/doc/glyphbrowser/$(basename "$shot")"; then
        fail "the screenshot ${shot#"$prefix"} is not in the sources or not shipped in share/doc/glyphbrowser"
    elif ! file -b "$source_dir/${shot#"$prefix"}" | grep -q '^PNG image data'; then
        fail "the screenshot is no PNG"
    fi
fi

# --- the documentation: the users' README with the pictures it shows, the licence in Debian's
# machine-readable copyright format (and no second copy), the changelog of this version
doc=$usr/share/doc/glyphbrowser
for file in README.md copyright changelog.gz; do
    [ -f "$doc/$file" ] || fail "share/doc/glyphbrowser/$file missing"
done
[ ! -e "$doc/LICENSE" ] || fail "share/doc/glyphbrowser/LICENSE beside the copyright file"
if [ -f "$doc/README.md" ]; then
    for picture in $(grep -oE '!\[[^]]*\]\([^)]+\)' "$doc/README.md" | sed -E 's/.*\(([^)]+)\)/\1/'); do
        [ -f "$doc/$picture" ] || fail "README.md shows $picture, which is not installed beside it"
    done
    # For users: nothing about building or testing the program.
    if grep -nE 'tools/|scripts/|cmake|cpack|ctest|build/|test\.sh' "$doc/README.md"; then
        fail "the installed README.md speaks of building or testing"
    fi
fi
if [ -f "$doc/copyright" ]; then
    head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "copyright is not in the machine-readable format"
    # The Expat paragraph is the project's LICENSE, word for word.
    sed -n '/^License: Expat$/,/^$/{/^License:/d;/^$/d;s/^ //;s/^\.$//;p}' "$doc/copyright" >"$tmp/expat"
    sed -n '/^Copyright (c)/,${/^Copyright (c)/d;p}' "$source_dir/LICENSE" | sed '/./,$!d' >"$tmp/license"
    diff -u "$tmp/license" "$tmp/expat" >/dev/null || fail "copyright's Expat text differs from LICENSE: $(diff "$tmp/license" "$tmp/expat" | head -5)"
    grep -q "^Copyright: $(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE" | head -n 1)$" "$doc/copyright" ||
        fail "copyright lacks LICENSE's copyright line"
fi
if [ -f "$doc/changelog.gz" ]; then
    zcat "$doc/changelog.gz" | head -n 1 | grep -q "^glyphbrowser ($version) " ||
        fail "the changelog's newest entry is not $version: $(zcat "$doc/changelog.gz" | head -n 1)"
fi

# --- the installed tool runs
"$usr/bin/glyphbrowser-extract" --help | head -n 1 | grep -q '^Usage: glyphbrowser-extract' ||
    fail "installed glyphbrowser-extract --help"

finish
echo "installed tree checked: $(find "$tmp/root" -type f | wc -l) files"
