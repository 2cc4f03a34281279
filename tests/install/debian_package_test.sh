#!/usr/bin/env bash
# cpack -G DEB makes a package that names its run-time dependencies, holds the program and its
# documents under /usr, and whose program, unpacked into a temporary root, compares the samples.
#   debian_package_test.sh CPACK BUILD_DIR VERSION
# shellcheck source=tests/install/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cpack=$1 build=$2 version=$3

(cd "$scratch" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package") \
  >"$scratch/cpack.log" 2>&1 || fail "cpack failed: $(cat "$scratch/cpack.log")"
shopt -s nullglob
packages=("$scratch"/package/twolist_"$version"-1_*.deb)
[ "${#packages[@]}" -eq 1 ] || { fail "no single package: $(ls "$scratch/package")"; finish; }
package=${packages[0]}

info=$(dpkg-deb -f "$package" Package Version Depends Description)
[[ $info == *"Package: twolist"* ]] || fail "the package is not named twolist: $info"
[[ $info == *"Version: $version-1"* ]] || fail "the package version is not $version-1: $info"
# dpkg-shlibdeps names the C and C++ libraries the binary links, with their versions.
[[ $info =~ Depends:.*libc6\ \(\>=\ [0-9] ]] || fail "the dependencies lack libc6: $info"
[[ $info =~ Depends:.*libstdc\+\+6\ \(\>=\ [0-9] ]] || fail "the dependencies lack libstdc++6: $info"
[[ $info == *"Description: compare a file listing"*"UL.DAT"* ]] ||
  fail "the package lacks its summary or description: $info"

root=$scratch/root
dpkg-deb -x "$package" "$root" || fail "dpkg-deb -x failed"
for file in usr/bin/twolist usr/share/man/man1/twolist.1 usr/share/doc/twolist/README.md \
            usr/share/doc/twolist/examples/MYFILES.LST usr/share/doc/twolist/examples/BBS.LST; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
[ "$("$root/usr/bin/twolist" --version)" = "twolist $version" ] ||
  fail "the unpacked twolist does not give version $version"
compare_samples "$root/usr/bin/twolist" "$root/usr/share/doc/twolist/examples"
finish
