#!/usr/bin/env bash
# lintian, at its most exacting, finds nothing in the package that cpack -G DEB makes.
#   lintian_test.sh CPACK BUILD_DIR
# shellcheck source=tests/install/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cpack=$1 build=$2

command -v lintian >/dev/null || { fail "lintian is not installed (./check installs it)"; finish; }
make_package "$cpack" "$build"
# Every tag of every severity, the pedantic and the experimental ones too; lintian's own remarks
# (such as one on running as root) go to standard error.
status=0
tags=$(lintian --pedantic -E -I "$package" 2>"$scratch/lintian.log") || status=$?
[ -z "$tags" ] || fail "lintian reports: $tags"
[ "$status" -eq 0 ] || fail "lintian ended with status $status: $(cat "$scratch/lintian.log")"
finish
