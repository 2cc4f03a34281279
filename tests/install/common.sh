# Shared by the install tests: a scratch directory, failures that name what went wrong, and the
# sample comparison that the README describes.

set -uo pipefail
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

finish() {
  ((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
}

# make_package CPACK BUILD_DIR: cpack -G DEB into $scratch/package; sets package to the one .deb
# it made, or ends the test.
make_package() {
  local cpack=$1 build=$2
  (cd "$scratch" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package") \
    >"$scratch/cpack.log" 2>&1 || fail "cpack failed: $(cat "$scratch/cpack.log")"
  local made
  made=("$scratch"/package/*.deb)
  [ "${#made[@]}" -eq 1 ] && [ -f "${made[0]}" ] ||
    { fail "no single package: $(ls "$scratch/package")"; finish; }
  package=${made[0]}
}

# compare_samples BINARY EXAMPLES_DIR [ARGUMENT...]: runs BINARY (with the arguments) on the two
# sample listings, the names read from redirected input, and checks the exit status, the three
# reports and the log.
compare_samples() {
  local binary=$1 examples=$2
  shift 2
  local run
  run=$(mktemp -d "$scratch/run.XXXXXX")
  cp "$examples/MYFILES.LST" "$examples/BBS.LST" "$run/" || { fail "no sample listings"; return; }
  local status=0
  (cd "$run" && printf 'MYFILES.LST\rBBS.LST\r' |
     timeout 20 "$binary" "$@" >run.log 2>errors.log) || status=$?
  [ "$status" -eq 0 ] || fail "the sample run ($binary $*) ended with status $status: $(cat "$run/errors.log")"
  # A clean pair: no warning after the run.
  [ -s "$run/errors.log" ] && fail "the sample run ($binary $*) wrote to standard error: $(cat "$run/errors.log")"

  # Whole lines of the listings, CR LF kept, in listing order.
  grep -a '^HARBOR ' "$run/MYFILES.LST" >"$run/UL.expected"
  grep -a -E '^(CANYON|DESERT)\.' "$run/BBS.LST" >"$run/DL.expected"
  grep -a -E '^(BEACH|CASTLE|MOUNTAIN|SUNSET)\.' "$run/BBS.LST" >"$run/COMMON.expected"
  [ "$(cat "$run"/{UL,DL,COMMON}.expected | wc -l)" -eq 7 ] || fail "the sample listings have changed"
  local report
  for report in UL DL COMMON; do
    if ! cmp -s "$run/$report.expected" "$run/$report.DAT"; then
      fail "$report.DAT of the sample run ($binary $*) is not as expected:" \
           "$(diff <(cat -A "$run/$report.expected") <(cat -A "$run/$report.DAT" 2>&1))"
    fi
  done
  # The log is in code page 437: the banner's corner, and the closing message as its last line.
  local log
  log=$(iconv -f CP437 -t UTF-8 "$run/run.log" | tr -d '\r') || fail "the log is not code page 437"
  [[ $log == *"╒═══"* ]] || fail "the log of the sample run lacks the banner: $log"
  [[ $log == *"Send money, the kids need new shoes!" ]] || fail "the log does not end normally: $log"
}
