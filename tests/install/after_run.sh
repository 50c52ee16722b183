#!/usr/bin/env bash
# The Debian package made in a folder that the run command built: scripts/run.sh configures a fresh
# folder its way and builds the programs alone (here answering --version instead of opening the
# window), then `cpack -G DEB` there, as the README says, builds what the package holds and the run
# command did not (the manual pages, the changelog) and makes the package.
#   after_run.sh CPACK SOURCE_DIR VERSION
set -euo pipefail
cpack=$1
source_dir=$2
version=$3

stop_at_first_failure=1
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
build=$tmp/build

GLYPH_BUILD_DIR=$build "$source_dir/scripts/run.sh" --version >"$tmp/run.log" 2>&1 ||
    { tail -n 40 "$tmp/run.log"; fail "scripts/run.sh --version"; }
grep -q "$version" "$tmp/run.log" || { tail -n 5 "$tmp/run.log"; fail "scripts/run.sh --version printed no $version"; }
# What the run command left: the programs, and none of the compressed documentation.
[ -x "$build/src/app/glyphbrowser" ] || fail "the run command built no glyphbrowser"
if [ -n "$(find "$build/packaging" -name '*.gz' 2>/dev/null)" ]; then
    fail "the run command built the documentation too; this test would prove nothing"
fi

(cd "$build" && "$cpack" -G DEB) >"$tmp/cpack.log" 2>&1 || { tail -n 40 "$tmp/cpack.log"; fail "cpack -G DEB"; }
debs=("$build"/glyphbrowser_"$version"_*.deb)
[ -f "${debs[0]}" ] || { ls "$build"; fail "no glyphbrowser_${version}_*.deb in the run command's folder"; }
dpkg-deb -c "${debs[0]}" | awk '{print $6}' >"$tmp/contents"
for path in usr/bin/glyphbrowser usr/bin/glyphbrowser-extract usr/share/man/man1/glyphbrowser.1 \
    usr/share/man/man1/glyphbrowser-extract.1 usr/share/doc/glyphbrowser/changelog; do
    grep -qE "^\./$path(\.gz)?$" "$tmp/contents" || fail "the package lacks /$path"
done
echo "packed after the run command's build: $(basename "${debs[0]}")"
