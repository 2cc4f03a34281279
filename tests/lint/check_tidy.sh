#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy (the static analyser, the style checks and the
# size of functions) over every source of the program and of the tests that the builds compile,
# with their compile commands; fails on any finding. The first build is the Release build; a
# later one (the fuzz build) adds the sources it alone compiles. TWOLIST_JOBS sets how many run at
# once (default: all processors).
#   check_tidy.sh SOURCE_DIR BUILD_DIR [BUILD_DIR...]
set -euo pipefail
source_dir=$(cd "$1" && pwd)
shift
command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed (./check installs it)" >&2; exit 1; }

# The allocation interposer of the tests defines the C library's malloc family under the C
# library's own names, which the naming checks take for faults of its own: it is left out.
interposer=$source_dir/tests/support/failing_allocation.cc
# The project's sources in each build's compile commands (CMake writes one "file" a line), each
# once, the largest first so that the slowest start early.
sources() {
  local build
  for build in "$@"; do
    sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
      grep "^$source_dir/" | grep -v "^$source_dir/build/" | grep -v -x -F "$interposer" |
      sed "s|\$|	$build|"
  done | sort -s -t '	' -k1,1 -u | while IFS='	' read -r file build; do
    printf '%s\t%s\t%s\n' "$(wc -c <"$file")" "$file" "$build"
  done | sort -rn | cut -f2,3
}
mapfile -t work < <(sources "$@")
((${#work[@]})) || { echo "no sources in the compile commands of $*" >&2; exit 1; }

log=$1/clang-tidy.log
# One source with the compile commands of its build. The GCC-only warning and link-time
# optimisation options of the Release build mean nothing to clang. The analyser follows the
# program's paths in depth; through a test it follows them shallow (callees of a few statements
# only), as a deep analysis there goes down every assertion macro into GoogleTest, for up to 25
# times the time and nothing of the project's.
tidy_one() {
  local depth=()
  [[ $1 == "$source_dir"/tests/* ]] &&
    depth=(--extra-arg=-Xclang --extra-arg=-analyzer-config --extra-arg=-Xclang
           --extra-arg=mode=shallow)
  clang-tidy -p "$2" --quiet --extra-arg=-Wno-unknown-warning-option \
    --extra-arg=-Wno-ignored-optimization-argument "${depth[@]}" "$1" 2>/dev/null
}
export -f tidy_one
export source_dir
status=0
printf '%s\n' "${work[@]}" | tr '\t' '\n' |
  xargs -d '\n' -n 2 -P "${TWOLIST_JOBS:-$(nproc)}" bash -c 'tidy_one "$@"' tidy >"$log" ||
  status=$?

findings=$(grep -E ': (warning|error):' "$log" | sort -u || true)
sizes=$(grep 'readability-function-size' <<<"$findings" || true)
others=$(grep -v 'readability-function-size' <<<"$findings" || true)
if [ -n "$others" ]; then
  echo "$others"
  echo "clang-tidy: $(wc -l <<<"$others") finding(s) above (the whole log: $log)"
fi
if [ -n "$sizes" ]; then
  # Each function over the limit with its length as clang-tidy counts it (from the line of the
  # opening brace), as "  path:line name: N lines".
  awk -v root="$source_dir/" '
    /readability-function-size/ {
      split($0, at, ": error: function \047"); split(at[2], name, "\047")
      place = at[1]; sub(root, "", place); sub(/:[0-9]+$/, "", place)
    }
    /lines including whitespace/ && place != "" {
      match($0, /note: [0-9]+ lines/)
      print "  " place " " name[1] ": " substr($0, RSTART + 6, RLENGTH - 6)
      place = ""
    }' "$log" | sort -u
  echo "function size: $(wc -l <<<"$sizes") function(s) of 50 lines or more, above"
fi
[ -z "$findings" ] || exit 1
if ((status != 0)); then
  echo "clang-tidy failed (status $status) without a finding; the log: $log" >&2
  exit 1
fi
echo "clang-tidy: ${#work[@]} sources, no finding"
