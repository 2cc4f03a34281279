#!/usr/bin/env bash
# cpack -G DEB makes a package that names its run-time dependencies and its configured
# maintainer, holds the program and its documents under /usr (the manual page as configured, the
# copyright file with the text of LICENSE, the changelog of this version), and whose program,
# unpacked into a temporary root, compares the samples, also as the packaged README says.
#   debian_package_test.sh CPACK BUILD_DIR SOURCE_DIR VERSION REVISION MAINTAINER
# shellcheck source=tests/install/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cpack=$1 build=$2 source=$3 version=$4 revision=$5 maintainer=$6

make_package "$cpack" "$build"
[[ $(basename "$package") == twolist_"$version-$revision"_*.deb ]] ||
  fail "the package is not named for version $version-$revision: $package"

info=$(dpkg-deb -f "$package" Package Version Maintainer Depends Description)
[[ $info == *"Package: twolist"* ]] || fail "the package is not named twolist: $info"
[[ $info == *"Version: $version-$revision"* ]] || fail "the package version is not $version-$revision: $info"
[[ $info == *"Maintainer: $maintainer"$'\n'* ]] || fail "the maintainer is not $maintainer: $info"
# dpkg-shlibdeps names the C and C++ libraries the binary links, with their versions.
[[ $info =~ Depends:.*libc6\ \(\>=\ [0-9] ]] || fail "the dependencies lack libc6: $info"
[[ $info =~ Depends:.*libstdc\+\+6\ \(\>=\ [0-9] ]] || fail "the dependencies lack libstdc++6: $info"
[[ $info == *"Description: compare a file listing"*"UL.DAT"* ]] ||
  fail "the package lacks its summary or description: $info"

root=$scratch/root
dpkg-deb -x "$package" "$root" || fail "dpkg-deb -x failed"
doc=$root/usr/share/doc/twolist
for file in usr/bin/twolist usr/share/man/man1/twolist.1.gz usr/share/doc/twolist/README.md \
            usr/share/doc/twolist/copyright usr/share/doc/twolist/changelog.Debian.gz \
            usr/share/doc/twolist/examples/MYFILES.LST usr/share/doc/twolist/examples/BBS.LST; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
cmp -s "$build/twolist.1" <(gzip -dc "$root/usr/share/man/man1/twolist.1.gz") ||
  fail "the packaged manual page is not the configured one"
# The licence's text, each line indented by one blank in the copyright file ("." for an empty
# one), from its first words on.
licence=$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" | sed 's/^$/./; s/^/ /')
[ -n "$licence" ] || fail "LICENSE lacks the MIT licence's text"
[[ $(cat "$doc/copyright") == *$'\nLicense: Expat\n'"$licence" ]] ||
  fail "the copyright file does not end with the licence of LICENSE: $(cat "$doc/copyright")"
newest=$(gzip -dc "$doc/changelog.Debian.gz" | head -n 1)
[ "$newest" = "twolist ($version-$revision) unstable; urgency=medium" ] ||
  fail "the changelog's newest entry is not $version-$revision: $newest"
[ "$("$root/usr/bin/twolist" --version)" = "twolist $version" ] ||
  fail "the unpacked twolist does not give version $version"
compare_samples "$root/usr/bin/twolist" "$doc/examples"
check_installed_readme "$doc/README.md" /usr/share/doc/twolist "$root/usr/bin" "$root"
finish
