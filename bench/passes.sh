#!/usr/bin/env bash
# Times whole runs of twolist on two large generated listings (both standard streams redirected)
# and prints the median wall time and the median peak memory of the runs.
#   bench/passes.sh [lines per listing, default 200000] [runs, default 7]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
lines=${1:-200000}
runs=${2:-7}
binary=${TWOLIST:-$here/build/release/twolist}
if [ ! -x "$binary" ]; then
  (cd "$here" && cmake --preset release -DTWOLIST_TESTS=OFF >/dev/null &&
   cmake --build build/release --target twolist >/dev/null)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Sorted names F0000000, F0000001, ...: the user's listing lacks every fifth, the board's every
# third, so all three reports get lines. Lines end with CR LF like a PC listing.
cd "$work"
awk -v n="$lines" 'BEGIN {
  for (i = 0; i < n; i++) {
    name = sprintf("F%07d", i)
    if (i % 5 != 0) printf "%-8s GIF    %6d  01-02-91  12:00p\r\n", name, i % 999983 > "MINE.LST"
    if (i % 3 != 0) printf "%s.GIF  %6d  01-02-91  A picture number %d\r\n", name, i % 999983, i > "BOARD.LST"
  }
}' /dev/null
printf 'MINE.LST\rBOARD.LST\r' > names

for _ in $(seq "$runs"); do
  /usr/bin/time -f '%e %M' -a -o times "$binary" < names > screen.out
  status=$(tail -c 40 screen.out | tr -d '\r' | tail -n 1)
done
sort -n -k1,1 times | awk '{ t[NR] = $1 } END { printf "wall time, median of %d runs: %.3f s\n", NR, t[int((NR + 1) / 2)] }'
sort -n -k2,2 times | awk '{ m[NR] = $2 } END { printf "peak memory, median: %d KiB\n", m[int((NR + 1) / 2)] }'
printf 'listing sizes: %s and %s bytes; reports: UL %s, DL %s, COMMON %s bytes\n' \
  "$(stat -c %s MINE.LST)" "$(stat -c %s BOARD.LST)" \
  "$(stat -c %s UL.DAT)" "$(stat -c %s DL.DAT)" "$(stat -c %s COMMON.DAT)"
echo "last line of the run: $status"
