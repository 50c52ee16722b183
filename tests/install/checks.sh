# Sourced by the install tests: a temporary folder ($tmp) removed on exit, fail() and finish.
# fail() counts a failed check and goes on; with stop_at_first_failure=1 set before sourcing, the
# first failure ends the test.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
    if [ "${stop_at_first_failure:-0}" = 1 ]; then
        exit 1
    fi
}

# install_to_tmp: installs the build tree $build with $cmake under $tmp/root/usr (sets $usr).
install_to_tmp() {
    DESTDIR="$tmp/root" "$cmake" --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 ||
        { cat "$tmp/install.log"; echo "FAIL: cmake --install" >&2; exit 1; }
    usr=$tmp/root/usr
}

# finish: the test's status from the count of failed checks.
finish() {
    [ "$failures" -eq 0 ] || { echo "$failures checks failed" >&2; exit 1; }
}
