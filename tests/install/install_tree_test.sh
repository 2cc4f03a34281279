#!/usr/bin/env bash
# cmake --install puts the program, the manual page, the README and the sample listings in place,
# and the installed program compares the installed samples, also as the installed README says.
#   install_tree_test.sh CMAKE BUILD_DIR
# shellcheck source=tests/install/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cmake=$1 build=$2
prefix=$scratch/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$scratch/install.log")"
for file in bin/twolist share/man/man1/twolist.1.gz share/doc/twolist/README.md \
            share/doc/twolist/examples/MYFILES.LST share/doc/twolist/examples/BBS.LST; do
  [ -f "$prefix/$file" ] || fail "cmake --install did not install $file"
done
[ -x "$prefix/bin/twolist" ] || fail "the installed twolist cannot be run"
cmp -s "$build/twolist.1" <(gzip -dc "$prefix/share/man/man1/twolist.1.gz") ||
  fail "the installed manual page is not the configured one"

compare_samples "$prefix/bin/twolist" "$prefix/share/doc/twolist/examples"
check_installed_readme "$prefix/share/doc/twolist/README.md" "$prefix/share/doc/twolist" "$prefix/bin"
finish
