#!/usr/bin/env python3
"""Whether twolist's time grows with the listings' size faster than the floor's, and in which
part: for each size it runs, interleaved, each twolist binary given (both standard streams
redirected) and the floor (floor.c) with reports of the same sizes, and the floor once more
with reports left empty (its reading alone); it prints the medians of the time, the user and the system time, each per
line of the two listings, and each one's median ratio to the floor.

    bench/with_size.py [--sizes 1000000,4000000,10000000] [--runs 5] [--work DIR] BINARY...

The listings are those of bench/against_join.py (same seed, same names), kept in --work when it is
given. Run by hand on a quiet machine; the test command never runs it.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from against_join import LISTING1, LISTING2, REPORTS, Floor, generate  # noqa: E402

NAMES = ("%s\r%s\r" % (LISTING1, LISTING2)).encode()


def timed(argv, directory, stdin=b""):
    """Elapsed, user and system seconds of one run, its input given and its output dropped."""
    for report in REPORTS:
        if os.path.exists(os.path.join(directory, report)):
            os.unlink(os.path.join(directory, report))
    read_end, write_end = os.pipe()
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        os.chdir(directory)
        os.dup2(read_end, 0)
        os.close(write_end)
        os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
        os.execv(argv[0], argv)
    os.close(read_end)
    os.write(write_end, stdin)
    os.close(write_end)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        raise RuntimeError("%s ended with status %d" % (argv[0], status))
    return elapsed, usage.ru_utime, usage.ru_stime


def listings_for(work, names, seed):
    path = os.path.join(work, "listings-%d-%d" % (seed, names))
    if not os.path.exists(os.path.join(path, LISTING2)):
        os.makedirs(path, exist_ok=True)
        generate(names, seed, path)
    return path


def measure(names, args, floor, work):
    directory = os.path.join(work, "with-size-%d" % names)
    os.makedirs(directory, exist_ok=True)
    source = listings_for(work, names, args.seed)
    for listing in (LISTING1, LISTING2):
        if not os.path.exists(os.path.join(directory, listing)):
            os.link(os.path.join(source, listing), os.path.join(directory, listing))
    timed([args.binaries[0]], directory, NAMES)
    sizes = {r: os.path.getsize(os.path.join(directory, r)) for r in REPORTS}
    commands = {os.path.basename(b): [b] for b in args.binaries}
    # twolist's standard output is dropped here, so the floor writes none either.
    commands["floor"] = floor.command(sizes, 0)
    # Only the reading: the reports are made, but stay empty.
    commands["floor, reads only"] = floor.command(dict.fromkeys(REPORTS, 0), 0)
    runs = {name: [] for name in commands}
    order = list(commands)
    for i in range(args.runs):
        for name in order[i % len(order):] + order[:i % len(order)]:
            stdin = b"" if name.startswith("floor") else NAMES
            runs[name].append(timed(commands[name], directory, stdin))
    lines = 2 * names
    print("%d names a listing, medians of %d interleaved runs, ns a line of both listings:" % (
        names, args.runs))
    for name, figures in runs.items():
        medians = [statistics.median(f[k] for f in figures) * 1e9 / lines for k in range(3)]
        ratio = statistics.median(a[0] / b[0] for a, b in zip(figures, runs["floor"]))
        print("  %-20s time %6.1f  user %6.1f  system %6.1f   %5.2f x floor" % (
            name, medians[0], medians[1], medians[2], ratio))
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binaries", nargs="+", help="twolist binaries to time")
    parser.add_argument("--sizes", default="1000000,4000000,10000000")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1991)
    parser.add_argument("--work", help="a directory to keep the listings in (default: temporary)")
    args = parser.parse_args()
    args.binaries = [os.path.abspath(b) for b in args.binaries]
    work = args.work or tempfile.mkdtemp(prefix="twolist-with-size-")
    os.makedirs(work, exist_ok=True)
    try:
        floor = Floor(work)
        for names in (int(s) for s in args.sizes.split(",")):
            measure(names, args, floor, work)
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
