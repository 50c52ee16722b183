#!/usr/bin/env bash
# Builds Glyphbrowser and runs every test headless:
#   0. the format of src/ and tests/ (clang-format-14 with the project's .clang-format);
#   1. the whole suite, built with g++ (warnings as errors, as in every step);
#   2. the whole suite again, built with clang-14 under AddressSanitizer and UBSan;
#   3. the icon-reader and PNG-codec fuzz targets for about a minute, seeded by the fixture builder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/packages.sh"
need_packages "${TEST_PACKAGES[@]}"

jobs=$(nproc)
build="${GLYPH_BUILD_DIR:-$root/build}"
asan="${GLYPH_ASAN_BUILD_DIR:-$root/build-asan}"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
# Rebuilds reuse earlier compilations where ccache is installed (a fresh machine compiles all).
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
passed=0
failed=0

run_ctest() {
    local dir=$1
    shift
    local log
    log=$(mktemp)
    set +e
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@" 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    set -e
    local line total bad
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
    if [ -n "$line" ]; then
        total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
        bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
        passed=$((passed + total - bad))
        failed=$((failed + bad))
    elif [ "$status" -ne 0 ]; then
        failed=$((failed + 1))
    fi
    rm -f "$log"
    return "$status"
}

status=0

echo "== 0/3 format of the production and test code (clang-format-14)"
if find "$root/src" "$root/tests" \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
    xargs -0 clang-format-14 --dry-run --Werror; then
    passed=$((passed + 1))
else
    echo "src/ or tests/ is not formatted as .clang-format says: run clang-format-14 -i on the files above" >&2
    failed=$((failed + 1))
    status=1
fi

echo "== 1/3 build and test (g++)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DGLYPH_TESTS=ON -DGLYPH_BENCHMARKS=ON -DGLYPH_WERROR=ON
cmake --build "$build" -j"$jobs"
run_ctest "$build" || status=1

echo "== 2/3 build and test under ASan + UBSan (clang-14)"
# Optimised a little (the fuzzer needs the speed), with line tables for readable reports.
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DGLYPH_SANITIZE=ON -DGLYPH_FUZZ=ON -DGLYPH_TESTS=ON -DGLYPH_BENCHMARKS=OFF -DGLYPH_WERROR=ON
cmake --build "$asan" -j"$jobs"
run_ctest "$asan" -LE no-sanitizer || status=1

echo "== 3/3 fuzz the icon readers and the PNG codec for about a minute"
# Each target with its time and its seeds: the icon readers on every file the corpus writer makes,
# the PNG path (decoder, fit, encoder) on its PNG seeds.
fuzz() {  # fuzz TARGET SECONDS SEED-GLOB
    local target=$1 seconds=$2 glob=$3 corpus log
    if [ ! -x "$asan/tests/fuzz/$target" ] || [ ! -x "$build/tests/fuzz/corpus/glyph-make-corpus" ]; then
        echo "fuzz target $target or corpus writer missing" >&2
        failed=$((failed + 1))
        status=1
        return
    fi
    corpus=$(mktemp -d)
    log=$(mktemp)
    "$build/tests/fuzz/corpus/glyph-make-corpus" "$corpus"
    find "$corpus" -type f ! -name "$glob" -delete
    # Inputs up to 64 KiB: past the file reader's 16 KiB blocks, within its 512 KiB cache.
    if "$asan/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 "$corpus" >"$log" 2>&1; then
        tail -n 12 "$log"
        passed=$((passed + 1))
    else
        tail -n 60 "$log"
        echo "fuzzing $target found a fault" >&2
        failed=$((failed + 1))
        status=1
    fi
    rm -rf "$corpus" "$log"
}
fuzz fuzz_icons 40 '*'
fuzz fuzz_png 20 'png-*.png'

echo "Summary: $passed passed, $failed failed"
exit "$status"
