#!/usr/bin/env bash
# --help and --version print to standard output and exit 0 without touching the terminal, even
# when the terminal is standard input and output; an unknown option is refused there too.
#   command_line_test.sh PROGRAM VERSION EXAMPLES_DIR
# shellcheck source=tests/install/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
program=$1 version=$2 examples=$3

# Runs the program with redirected streams and no terminal to reach: sets status, and leaves
# standard output and standard error in $scratch/out and $scratch/err.
run_redirected() {
  status=0
  setsid timeout 10 "$program" "$@" </dev/null >"$scratch/out" 2>"$scratch/err" || status=$?
}

run_redirected --help
help=$(cat "$scratch/out")
[ "$status" -eq 0 ] || fail "--help ended with status $status"
[ -s "$scratch/err" ] && fail "--help wrote to standard error: $(cat "$scratch/err")"
unmentioned=()
for needed in "Enter YOUR directory file:" "Enter the BBS GIF directory file:" UL.DAT DL.DAT \
              COMMON.DAT "man twolist" --version; do
  [[ $help == *"$needed"* ]] || unmentioned+=("\"$needed\"")
done
((${#unmentioned[@]} == 0)) || fail "--help does not mention ${unmentioned[*]}: $help"
awk 'length > 80 { wide = 1 } END { exit wide }' "$scratch/out" || fail "--help has lines over 80 columns"

# The first of the two decides; names given with them are passed over.
for arguments in "--version" "MYFILES.LST --version --help"; do
  # shellcheck disable=SC2086
  run_redirected $arguments
  [ "$status" -eq 0 ] || fail "$arguments ended with status $status"
  [ "$(cat "$scratch/out")" = "twolist $version" ] ||
    fail "$arguments printed \"$(cat "$scratch/out")\", not \"twolist $version\""
done
run_redirected stray --help --version
[ "$(cat "$scratch/out")" = "$help" ] || fail "stray --help --version did not print the help"

# On a terminal: the same text (the terminal turns LF into CR LF) and not one control sequence;
# the full screen would begin with one and then wait for a key until the time-out. An unknown
# option is refused before anything is drawn.
for option in --help --version --unknown; do
  status=0
  timeout 10 script -qec "$(printf '%q' "$program") $option" /dev/null </dev/null \
    >"$scratch/tty" 2>&1 || status=$?
  expected_status=0
  [ "$option" = --unknown ] && expected_status=2
  [ "$status" -eq "$expected_status" ] || fail "$option on a terminal ended with status $status"
  grep -q $'\e' "$scratch/tty" && fail "$option on a terminal wrote a control sequence: $(cat -A "$scratch/tty")"
  expected=$help
  [ "$option" = --version ] && expected="twolist $version"
  [ "$option" = --unknown ] && expected="twolist: unknown option --unknown
Usage: twolist [--] [NAME1 [NAME2]]
       twolist --make-listing [FOLDER]
       twolist --tidy-listing FILE
       twolist --help | --version"
  [ "$(tr -d '\r' <"$scratch/tty")" = "$expected" ] ||
    fail "$option on a terminal printed: $(cat -A "$scratch/tty")"
done

# Standard output that cannot be written: a word on standard error and status 1.
status=0
"$program" --help >/dev/full 2>"$scratch/err" || status=$?
[ "$status" -eq 1 ] || fail "--help into a full device ended with status $status"
grep -q 'cannot write' "$scratch/err" || fail "--help into a full device said: $(cat "$scratch/err")"

# The names given as arguments: the run compares as it does with the names typed.
compare_samples "$program" "$examples" MYFILES.LST BBS.LST
finish
