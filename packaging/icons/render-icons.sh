#!/usr/bin/env bash
# Renders the program icon's PNG sizes from the SVG (rsvg-convert, Debian package librsvg2-bin).
# Run it after editing the SVG and commit the PNGs with it; tests/install checks that they match.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
id=io.github.glyphbrowser.Glyphbrowser
for size in 16 24 32 48 64 128 256; do
    mkdir -p "$here/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" -o "$here/${size}x${size}/$id.png" "$here/$id.svg"
done
