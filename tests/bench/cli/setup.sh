#!/bin/bash
# Installs what bench_cli compares glyphbrowser-extract with (icoutils: wrestool and icotool).
# A benchmark's need, not the program's: it is in neither package list of scripts/packages.sh.
set -euo pipefail
source "$(dirname "$0")/../../../scripts/packages.sh"
need_packages icoutils
