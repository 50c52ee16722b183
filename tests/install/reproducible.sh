#!/usr/bin/env bash
# Builds the Debian package from this build tree twice with SOURCE_DATE_EPOCH set to the date of
# the changelog's newest entry (as Debian's package builds do), the second a few seconds later in
# another time zone and locale, and a third under umask 077, and requires the .deb files to be
# byte-identical, with every file dated SOURCE_DATE_EPOCH.
#   reproducible.sh CPACK BUILD_DIR VERSION
set -euo pipefail
cpack=$1
build=$2
version=$3

stop_at_first_failure=1
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

changelog=$build/packaging/changelog
[ -f "$changelog" ] || fail "no $changelog"
date=$(sed -n 's/^ -- .*>  \(.*\)$/\1/p' "$changelog" | head -n 1)
SOURCE_DATE_EPOCH=$(date -u -d "$date" +%s) || fail "changelog date '$date'"
export SOURCE_DATE_EPOCH
echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($date)"

package() {  # package NAME: builds into $tmp/NAME and prints the .deb's path
    mkdir "$tmp/$1"
    "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/$1" >"$tmp/$1.log" 2>&1 ||
        { cat "$tmp/$1.log" >&2; fail "cpack -G DEB ($1)"; }
    local debs=("$tmp/$1"/glyphbrowser_"$version"_*.deb)
    [ -f "${debs[0]}" ] || fail "no glyphbrowser_${version}_*.deb ($1)"
    echo "${debs[0]}"
}

first=$(package first)
sleep 2
second=$(TZ=Asia/Tokyo LC_ALL=C.UTF-8 package second)
if ! cmp "$first" "$second"; then
    for part in --ctrl-tarfile --fsys-tarfile; do
        diff <(dpkg-deb "$part" "$first" | tar -tv --full-time) \
             <(dpkg-deb "$part" "$second" | tar -tv --full-time) | head -n 20 || true
    done
    fail "two builds of the package differ"
fi
echo "byte-identical: $(basename "$first") ($(stat -c %s "$first") bytes, sha256 $(sha256sum "$first" | cut -c1-16)...)"

# Every member of both archives dated SOURCE_DATE_EPOCH.
stamp=$(TZ=UTC date -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')
for part in --ctrl-tarfile --fsys-tarfile; do
    others=$(dpkg-deb "$part" "$first" | TZ=UTC tar -tv --full-time | grep -vF " $stamp " || true)
    [ -z "$others" ] || fail "files not dated $stamp: $others"
done

# The packager's umask changes neither the files' modes nor those of the archive's members.
restricted=$( (umask 077 && package restricted))
if ! cmp "$first" "$restricted"; then
    diff <(ar tv "$first") <(ar tv "$restricted") || true
    diff <(dpkg-deb --fsys-tarfile "$first" | tar -tv) <(dpkg-deb --fsys-tarfile "$restricted" | tar -tv) |
        head -n 20 || true
    fail "a build under umask 077 differs"
fi
echo "byte-identical under umask 077"
