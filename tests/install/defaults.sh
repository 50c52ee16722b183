#!/usr/bin/env bash
# Installing takes no file type from another program. The build is installed into a private
# DESTDIR; its menu entry and MIME definitions are laid, with a Wine-like entry (wine.desktop as
# Debian's wine package ships it for users to copy) and an image-viewer-like one
# (org.gnome.eog.desktop), into a private XDG tree that holds the whole MIME database and no
# mimeapps.list: no default set anywhere, so the order of the entries decides. Each installation
# is followed by what the packages' triggers run (update-desktop-database, update-mime-database).
# The desktop's own tools then say which program opens each type: `gio mime` (GNOME, Xfce and the
# rest of GIO) and `xdg-mime query default`, generic and as GNOME, in both orders of installation,
# after removing Glyphbrowser, and after the user's own choice as the users' README gives it.
#   defaults.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2

id=io.github.glyphbrowser.Glyphbrowser
ours=$id.desktop
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

install_to_tmp
for file in "$usr/share/applications/$ours" "$usr/share/mime/packages/glyphbrowser.xml"; do
    [ -f "$file" ] || { echo "FAIL: ${file#"$tmp/root"} is not installed" >&2; exit 1; }
done
for tool in gio xdg-mime update-desktop-database update-mime-database; do
    command -v "$tool" >/dev/null ||
        { echo "FAIL: $tool is missing (libglib2.0-bin, xdg-utils, desktop-file-utils, shared-mime-info)" >&2; exit 1; }
done

# The other programs. GIO only lists an entry whose program is on PATH: stand-ins that never run.
mkdir -p "$tmp/others" "$tmp/bin"
for program in wine eog; do
    printf '#!/bin/sh\nexit 1\n' >"$tmp/bin/$program"
    chmod +x "$tmp/bin/$program"
done
cat >"$tmp/others/wine.desktop" <<'EOF'
[Desktop Entry]
Type=Application
Name=Wine Windows Program Loader
Exec=wine start /unix %f
MimeType=application/x-ms-dos-executable;application/x-msi;application/x-ms-shortcut;
Icon=wine
NoDisplay=true
StartupNotify=true
EOF
cat >"$tmp/others/org.gnome.eog.desktop" <<'EOF'
[Desktop Entry]
Type=Application
Name=Image Viewer
Exec=eog %U
MimeType=image/bmp;image/gif;image/jpeg;image/png;image/x-ico;image/vnd.microsoft.icon;image/x-icon;
Icon=org.gnome.eog
Categories=Graphics;Viewer;
EOF
# The types Glyphbrowser is for, under the names the entries use, and others of the two programs'.
types=(application/x-ms-dos-executable image/vnd.microsoft.icon image/x-icon application/x-msi image/png)
ours_types=(application/x-ms-dos-executable image/vnd.microsoft.icon image/x-icon)

# A tree: the MIME database this machine's shared-mime-info makes, the menu entries, a home.
new_tree() {  # new_tree DIR
    mkdir -p "$1/share/mime/packages" "$1/share/applications" "$1/home/.config" \
        "$1/home/.local/share" "$1/etc/xdg"
    cp /usr/share/mime/packages/freedesktop.org.xml "$1/share/mime/packages/"
    triggers "$1"
}
triggers() {  # triggers DIR: what dpkg's triggers run after a package is installed or removed
    update-desktop-database "$1/share/applications"
    PKGSYSTEM_ENABLE_FSYNC=0 update-mime-database "$1/share/mime" >/dev/null 2>&1 ||
        fail "update-mime-database $1/share/mime"
}
install_others() {  # install_others DIR
    cp "$tmp/others/"*.desktop "$1/share/applications/"
    triggers "$1"
}
install_ours() {  # install_ours DIR
    cp "$usr/share/applications/$ours" "$1/share/applications/"
    cp "$usr/share/mime/packages/glyphbrowser.xml" "$1/share/mime/packages/"
    triggers "$1"
}
remove_ours() {  # remove_ours DIR
    rm "$1/share/applications/$ours" "$1/share/mime/packages/glyphbrowser.xml"
    triggers "$1"
}
# The tools in the tree's environment alone.
in_tree() {  # in_tree DIR COMMAND...
    local dir=$1
    shift
    env -i HOME="$dir/home" PATH="$tmp/bin:$usr/bin:/usr/bin:/bin" LANG=C.UTF-8 \
        XDG_DATA_HOME="$dir/home/.local/share" XDG_DATA_DIRS="$dir/share" \
        XDG_CONFIG_HOME="$dir/home/.config" XDG_CONFIG_DIRS="$dir/etc/xdg" "$@"
}
# One line per type and tool: the program that opens the type, "-" for none.
defaults() {  # defaults DIR
    local type answer
    for type in "${types[@]}"; do
        answer=$(in_tree "$1" gio mime "$type" 2>/dev/null | sed -n 's/^Default application for .*: //p')
        echo "$type gio ${answer:--}"
        answer=$(in_tree "$1" xdg-mime query default "$type" 2>/dev/null)
        echo "$type xdg-mime ${answer:--}"
        answer=$(in_tree "$1" env XDG_CURRENT_DESKTOP=GNOME xdg-mime query default "$type" 2>/dev/null)
        echo "$type xdg-mime(GNOME) ${answer:--}"
    done
}
# GIO's applications for a type: the ones "Open With" offers.
offered() {  # offered DIR TYPE
    local listed
    listed=$(in_tree "$1" gio mime "$2" 2>/dev/null |
        sed -n '/^Registered applications:/,/^[^[:space:]]/{s/^[[:space:]]\{1,\}//p}')
    grep -qxF "$ours" <<<"$listed"
}
# Every default of `expected` that names a program is unchanged in `actual`; where it names none,
# `actual` names none or Glyphbrowser.
same_defaults() {  # same_defaults WHAT EXPECTED ACTUAL
    local what=$1 type tool want got
    while read -r type tool want; do
        got=$(awk -v t="$type" -v o="$tool" '$1 == t && $2 == o {print $3}' "$3")
        if [ "$want" != - ]; then
            [ "$got" = "$want" ] || fail "$what: $tool opens $type with $got, not $want"
        elif [ "$got" != - ] && [ "$got" != "$ours" ]; then
            fail "$what: $tool opens $type with $got, which nothing had installed for it"
        fi
    done <"$2"
}
show() {  # show TITLE FILE
    echo "$1:"
    sed 's/^/    /' "$2"
}

# --- the others alone: what the user has before installing Glyphbrowser
new_tree "$tmp/before"
install_others "$tmp/before"
defaults "$tmp/before" >"$tmp/before.txt"
show "Wine-like and image-viewer-like entries alone" "$tmp/before.txt"
for type in application/x-ms-dos-executable application/x-msi; do
    grep -qx "$type gio wine.desktop" "$tmp/before.txt" || fail "the tree's GIO does not open $type with wine.desktop"
done
grep -qx "image/vnd.microsoft.icon xdg-mime org.gnome.eog.desktop" "$tmp/before.txt" ||
    fail "the tree's xdg-mime does not open icon files with org.gnome.eog.desktop"

# --- the tree shows the fault it guards against: an entry of this ID that names the types
# itself comes first in mimeinfo.cache and takes them
new_tree "$tmp/control"
install_others "$tmp/control"
sed 's|^MimeType=.*|MimeType=application/x-ms-dos-executable;image/vnd.microsoft.icon;|' \
    "$usr/share/applications/$ours" >"$tmp/control/share/applications/$ours"
triggers "$tmp/control"
defaults "$tmp/control" >"$tmp/control.txt"
for line in "application/x-ms-dos-executable gio $ours" "application/x-ms-dos-executable xdg-mime $ours" \
    "image/vnd.microsoft.icon gio $ours" "image/vnd.microsoft.icon xdg-mime(GNOME) $ours"; do
    grep -qxF "$line" "$tmp/control.txt" ||
        fail "an entry naming the types itself does not take them in this tree ($line): the test sees no fault"
done

# --- order 1: the others first, then Glyphbrowser
cp -a "$tmp/before" "$tmp/order1"
install_ours "$tmp/order1"
defaults "$tmp/order1" >"$tmp/order1.txt"
show "then Glyphbrowser installed" "$tmp/order1.txt"
same_defaults "others, then Glyphbrowser" "$tmp/before.txt" "$tmp/order1.txt"
for type in "${ours_types[@]}"; do
    offered "$tmp/order1" "$type" || fail "others, then Glyphbrowser: GIO does not offer $ours for $type"
done

# --- order 2: Glyphbrowser first, alone (it opens what nothing else opens), then the others
new_tree "$tmp/order2"
install_ours "$tmp/order2"
defaults "$tmp/order2" >"$tmp/alone.txt"
show "Glyphbrowser alone" "$tmp/alone.txt"
for type in "${ours_types[@]}"; do
    grep -qxF "$type gio $ours" "$tmp/alone.txt" || fail "Glyphbrowser alone: GIO does not open $type with it"
done
install_others "$tmp/order2"
defaults "$tmp/order2" >"$tmp/order2.txt"
show "then the others installed" "$tmp/order2.txt"
same_defaults "Glyphbrowser, then others" "$tmp/before.txt" "$tmp/order2.txt"
for type in "${ours_types[@]}"; do
    offered "$tmp/order2" "$type" || fail "Glyphbrowser, then others: GIO does not offer $ours for $type"
done

# --- removing Glyphbrowser leaves what was there before it
remove_ours "$tmp/order1"
defaults "$tmp/order1" >"$tmp/removed.txt"
diff -u "$tmp/before.txt" "$tmp/removed.txt" || fail "removing Glyphbrowser does not give back the defaults before it"

# --- the user's choice (the users' README): Glyphbrowser made the default with xdg-mime
for type in application/x-ms-dos-executable image/vnd.microsoft.icon; do
    in_tree "$tmp/order2" xdg-mime default "$ours" "$type" || fail "xdg-mime default $ours $type"
done
defaults "$tmp/order2" >"$tmp/chosen.txt"
show "the user's choice made" "$tmp/chosen.txt"
for type in application/x-ms-dos-executable image/vnd.microsoft.icon; do
    for tool in gio xdg-mime "xdg-mime(GNOME)"; do
        grep -qxF "$type $tool $ours" "$tmp/chosen.txt" || fail "after xdg-mime default, $tool does not open $type with $ours"
    done
done
grep -qx "application/x-msi gio wine.desktop" "$tmp/chosen.txt" || fail "the user's choice changed another type"

finish
echo "no default taken, in both orders; offered in GIO's lists; the user's choice holds"
