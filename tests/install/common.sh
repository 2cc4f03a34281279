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
  check_sample_run "$run" "$status" "$run/run.log" "$run/errors.log" "($binary $*)"
}

# check_sample_run RUN_DIR STATUS LOG ERRORS WHAT: a run on the sample listings in RUN_DIR, which
# ended with STATUS and wrote LOG and ERRORS, ended well with the three reports of the samples.
check_sample_run() {
  local run=$1 status=$2 log=$3 errors=$4 what=$5
  [ "$status" -eq 0 ] || fail "the sample run $what ended with status $status: $(cat "$errors")"
  # A clean pair: no warning after the run.
  [ -s "$errors" ] && fail "the sample run $what wrote to standard error: $(cat "$errors")"

  # Whole lines of the listings, CR LF kept, in listing order.
  grep -a '^HARBOR ' "$run/MYFILES.LST" >"$run/UL.expected"
  grep -a -E '^(CANYON|DESERT)\.' "$run/BBS.LST" >"$run/DL.expected"
  grep -a -E '^(BEACH|CASTLE|MOUNTAIN|SUNSET)\.' "$run/BBS.LST" >"$run/COMMON.expected"
  [ "$(cat "$run"/{UL,DL,COMMON}.expected | wc -l)" -eq 7 ] || fail "the sample listings have changed"
  local report
  for report in UL DL COMMON; do
    if ! cmp -s "$run/$report.expected" "$run/$report.DAT"; then
      fail "$report.DAT of the sample run $what is not as expected:" \
           "$(diff <(cat -A "$run/$report.expected") <(cat -A "$run/$report.DAT" 2>&1))"
    fi
  done
  # The log is in code page 437: the banner's corner, and the closing message as its last line.
  local text
  text=$(iconv -f CP437 -t UTF-8 "$log" | tr -d '\r') || fail "the log is not code page 437"
  [[ $text == *"╒═══"* ]] || fail "the log of the sample run lacks the banner: $text"
  [[ $text == *"Send money, the kids need new shoes!" ]] || fail "the log does not end normally: $text"
}

# check_installed_readme README DOCDIR BIN_DIR [ROOT]: the README installed in DOCDIR tells how to
# start the program installed in BIN_DIR and gives no command of the sources; the commands of its
# first run, pasted as they stand (the names then typed at the prompts), give the sample reports.
# ROOT is where the installed tree lies when it is not in place (an unpacked package): the paths
# of the commands are taken below it.
check_installed_readme() {
  local readme=$1 docdir=$2 bindir=$3 root=${4:-}
  local found
  found=$(grep -n -E '(^|[ `(])(\.\./run|\./run|\./check|cmake|ctest|cpack)\b|build/|<!--|-->|@DOCDIR@' \
            "$readme") && fail "the installed README holds what only the sources have: $found"
  grep -q "in \`$docdir/examples\`" "$readme" ||
    fail "the installed README does not say that the samples are in $docdir/examples"
  local commands
  commands=$(awk '/^## A first run/ { on = 1; next }
                  on && /^    / { print substr($0, 5); seen = 1; next }
                  seen { exit }' "$readme")
  [[ $commands == *$'\ntwolist' ]] || fail "the README's first run does not start twolist: $commands"
  [ -n "$root" ] && commands=${commands//"$docdir"/"$root$docdir"}
  local home=$scratch/home status=0
  mkdir -p "$home"
  (cd "$scratch" && printf 'MYFILES.LST\rBBS.LST\r' |
     HOME=$home PATH="$bindir:$PATH" timeout 20 bash -e -c "$commands" \
       >"$scratch/first-run.log" 2>"$scratch/first-run.errors") || status=$?
  # The folder the commands go to last, from the scratch folder they start in.
  local folder
  folder=$(sed -n 's/^cd //p' <<<"$commands" | tail -n 1)
  folder=${folder/#\~/$home}
  [[ $folder == /* ]] || folder=$scratch/$folder
  check_sample_run "$folder" "$status" "$scratch/first-run.log" \
    "$scratch/first-run.errors" "(the README's first run)"
}
