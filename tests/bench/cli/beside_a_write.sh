#!/bin/bash
# beside_a_write.sh TOOL [TOOL...]: times each build of glyphbrowser-extract writing every icon of
# a 184-group file as PNG (--png) and a 256 px thumbnail (--thumbnail 256), first on a quiet file
# system, then while another program writes large files on the same one (dd, 2 GB at a time):
# what a sync in the tool would make it wait for. Medians of five runs; the input files are
# bench_cli's (run with a folder, which it keeps). Prints one line per case and tool.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 TOOL [TOOL...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
bench_cli=${BENCH_CLI:-$here/../../../build/tests/bench/cli/bench_cli}
work=$(mktemp -d "${TMPDIR:-/var/tmp}/beside-a-write.XXXXXX")
writer=
trap '[ -n "$writer" ] && kill "$writer" 2>/dev/null; rm -rf "$work"' EXIT
"$bench_cli" "$work" >/dev/null
seconds() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s%N); echo $(( (e - s) / 1000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f ms", v[int((NR + 1) / 2)] / 1000 }'; }
for beside in "a quiet file system" "a large write beside"; do
    if [ "$beside" = "a large write beside" ]; then
        (while true; do dd if=/dev/zero of="$work/big" bs=1M count=2000 status=none; rm -f "$work/big"; done) &
        writer=$!
        sleep 3
    fi
    for tool in "$@"; do
        png=$(for _ in 1 2 3 4 5; do rm -rf "$work/png"; seconds "$tool" --png "$work/png" "$work/groups184.dll"; done | median)
        thumb=$(for _ in 1 2 3 4 5; do : >"$work/t.png"; seconds "$tool" --thumbnail 256 "$work/soft1.dll" "$work/t.png"; done | median)
        echo "$beside: $tool: --png $png, --thumbnail 256 $thumb"
    done
done
