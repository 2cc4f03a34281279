#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the program's own sources (not the tests),
# using the compile commands of the build at $2; fails on any finding. TWOLIST_JOBS sets how many
# run at once (default: all processors).
set -euo pipefail
source_dir=$1
build_dir=$2
cd "$source_dir"
mapfile -t files < <(git ls-files -co --exclude-standard 'app/*.cc' 'compare/*.cc' 'platform/*.cc' 'runtime/*.cc')
# The GCC-only warning and link-time optimisation options of the build mean nothing to clang.
command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed (./check installs it)" >&2; exit 1; }
status=0
printf '%s\n' "${files[@]}" |
  xargs -P "${TWOLIST_JOBS:-$(nproc)}" -n 4 clang-tidy -p "$build_dir" --quiet \
    --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-ignored-optimization-argument \
    2>/dev/null >"$build_dir/clang-tidy.log" || status=$?
if grep -E ': (warning|error):' "$build_dir/clang-tidy.log"; then
  echo "clang-tidy findings: see above (the whole log: $build_dir/clang-tidy.log)" >&2
  exit 1
fi
if ((status != 0)); then
  echo "clang-tidy failed (status $status) without a finding; log: $build_dir/clang-tidy.log" >&2
  exit 1
fi
echo "${#files[@]} sources: no clang-tidy finding"
