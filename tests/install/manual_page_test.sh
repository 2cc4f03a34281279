#!/usr/bin/env bash
# The manual page: no warning from groff at its strictest, none from man when it renders the page
# at 80 columns, and the project's version in its footer.
#   manual_page_test.sh CONFIGURED_PAGE VERSION
# shellcheck source=tests/install/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
page=$1 version=$2

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page"
[ -z "$warnings" ] || fail "groff -ww warns: $warnings"

rendered=$(MANWIDTH=80 man --warnings=w -E UTF-8 -l "$page" 2>"$scratch/err") ||
  fail "man -l failed on $page: $(cat "$scratch/err")"
[ -s "$scratch/err" ] && fail "man -l warns: $(cat "$scratch/err")"
[[ $(tail -n 1 <<<"$rendered") == *"twolist $version"* ]] ||
  fail "the footer does not carry version $version: $(tail -n 1 <<<"$rendered")"
[[ $rendered == *"@PROJECT_VERSION@"* ]] && fail "the version placeholder is left in the page"
finish
