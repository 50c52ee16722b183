#!/usr/bin/env bash
# Builds Glyphbrowser and starts it, with an optional file to show: scripts/run.sh [FILE]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/packages.sh"
need_packages "${BUILD_PACKAGES[@]}"

build="${GLYPH_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DGLYPH_TESTS=OFF >/dev/null
cmake --build "$build" --target glyphbrowser glyphbrowser-extract -j"$(nproc)"

exec "$build/src/app/glyphbrowser" "$@"
