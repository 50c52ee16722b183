#!/bin/bash
# Installs what bench_cli compares glyphbrowser-extract with (icoutils: wrestool and icotool).
# A benchmark's need, not the program's: it is in neither package list of tools/packages.sh.
set -euo pipefail
source "$(dirname "$0")/../../tools/packages.sh"
need_packages icoutils
