#!/usr/bin/env bash
# need_packages (scripts/packages.sh), which the run and test commands install their Debian packages
# with: root runs the apt-get command a user without root is told to run, word for word (with sudo
# before each); a choice "a|b" is met by any one installed and otherwise installs the first; the
# Japanese font is such a choice, the packaging's list. apt-get, dpkg-query and id are stand-ins:
# nothing is installed.
#   need_packages.sh SOURCE_DIR
set -euo pipefail
source_dir=$1

source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# need_packages as USER (root or user) with INSTALLED installed; prints what it ran or printed.
run() {  # run root|user "INSTALLED..." PACKAGE...
    local who=$1 installed=$2
    shift 2
    (
        # shellcheck source=/dev/null
        source "$source_dir/scripts/packages.sh"
        id() { [ "$who" = root ] && echo 0 || echo 1000; }
        dpkg-query() {
            local package=${*: -1}
            if [[ " $installed " == *" $package "* ]]; then printf 'install ok installed'; else return 1; fi
        }
        apt-get() { echo "ran: apt-get $*"; }
        need_packages "$@"
    ) 2>&1 || true
}

# Root: apt-get update, then the install; a user: the same two commands with sudo.
root_out=$(run root "cmake" cmake aaa bbb)
user_out=$(run user "cmake" cmake aaa bbb)
echo "as root:"
sed 's/^/    /' <<<"$root_out"
echo "as a user:"
sed 's/^/    /' <<<"$user_out"
# (Without the options that only keep apt-get from asking and chattering: -y, -q.)
ran=$(sed -n 's/^ran: //p' <<<"$root_out" | sed -E 's/ -[yq]( -[yq])*( |$)/\2/g')
[ "$(sed -n 1p <<<"$ran")" = "apt-get update" ] || fail "root does not update apt's lists first: $ran"
root_install=$(sed -n 2p <<<"$ran")
[ "$root_install" = "apt-get install --no-install-recommends aaa bbb" ] || fail "root runs '$root_install'"
told=$(grep 'sudo apt-get' <<<"$user_out" | sed 's/^ *//')
[ "$told" = "sudo apt-get update && sudo $root_install" ] ||
    fail "a user is told '$told', not what root runs ('sudo apt-get update && sudo $root_install')"
[ -z "$(run root "cmake aaa bbb" cmake aaa bbb)" ] || fail "root installs what is installed"

# Choices.
[ -z "$(run root "bbb" "aaa|bbb")" ] || fail "a choice met by its second package is installed again"
grep -q 'install --no-install-recommends aaa$' <<<"$(run root "" "aaa|bbb")" ||
    fail "a choice met by none does not install its first package"

# The Japanese font: the packaging's list as one choice, in its order.
fonts=$(grep -E '^[a-z0-9]' "$source_dir/packaging/japanese-font-packages" | paste -sd'|')
# shellcheck disable=SC2016
build_packages=$(bash -c 'source "$1/scripts/packages.sh" && printf "%s\n" "${BUILD_PACKAGES[@]}"' - "$source_dir")
grep -qxF "$fonts" <<<"$build_packages" || fail "BUILD_PACKAGES lacks the font choice $fonts"
grep -q "install --no-install-recommends ${fonts%%|*}$" <<<"$(run root "" "$fonts")" ||
    fail "with no Japanese font, the first of the list is not installed"

finish
echo "root runs what a user is told to run; choices met by any, the first installed"
