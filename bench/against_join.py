#!/usr/bin/env python3
"""Times twolist against the tools a user would pick instead: three `LC_ALL=C join` runs that
make the same three reports. For each size it generates two sorted listings from a seed, then
runs, interleaved, twolist with both standard streams redirected (its output to a file), twolist
on a pseudo-terminal of 80x25 (typing the names, timed from the second Enter to the end) and the
join peer; it prints the medians, the ratios to the peer, the bytes sent to the terminal and the
peak memory, and checks that both routes' reports equal the peer's. It also times a floor
(floor.c): the listings read three times in 64 KiB pieces, every line end found and the reports'
bytes written, which no program that makes the reports can beat; beside the redirected route
the floor also writes as many bytes to its standard output, a file too, as twolist printed
there. Each route's ratio to its floor says how much of twolist's time goes to its own work.

    bench/against_join.py [--sizes 1000000,4000000,10000000] [--runs 5] [--seed 1991]
                          [--baseline OTHER_TWOLIST]

With --baseline, a second twolist binary (an earlier build, say) runs on both routes in the same
interleaving, and each route's median ratio to it is printed: below 1 is faster than the baseline.
Its redirected output must equal twolist's byte for byte.

The targets are judged at every size of 800,000 names and more: twolist at most 0.30 x the
time of the peer and at most 1.5 x its floor on both routes, at most 1 MiB to the terminal, at
most 8 MiB of memory.

Run by hand on a quiet machine; the test command never runs it.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_driver import run_on_pty  # noqa: E402

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPORTS = ("UL.DAT", "DL.DAT", "COMMON.DAT")
OUTPUT = "OUTPUT"  # where a redirected run's standard output goes, in its directory
LISTING1, LISTING2 = "MINE.LST", "BOARD.LST"
WORDS = ("sunset over the bay castle on a hill red rock canyon snowy peaks dunes at noon sandy "
         "beach dusk harbor boats night city lights old train station forest lake mist").split()
NAME_BYTES = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"


def generate(names, seed, directory):
    """Two listings of `names` lines each, sorted by name, CR LF ended, with one "." a line so
    that join can cut the same key (the name before the ".") as twolist does. Of all names, 80 in
    90 are in both listings, the rest in one only."""
    rng = random.Random("%d-%d" % (seed, names))
    total = names * 10 // 9
    universe = set()
    while len(universe) < total:
        universe.add("".join(rng.choices(NAME_BYTES, k=rng.randint(3, 8))))
    ordered = sorted(universe)
    only = rng.sample(range(len(ordered)), 2 * (total - names))
    only_mine = set(only[: len(only) // 2])
    only_board = set(only[len(only) // 2:])
    with open(os.path.join(directory, LISTING1), "w", newline="") as mine, \
            open(os.path.join(directory, LISTING2), "w", newline="") as board:
        for i, name in enumerate(ordered):
            size = rng.randint(1000, 999999)
            date = "%02d-%02d-9%d" % (rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 3))
            if i not in only_board:
                mine.write("%-13s%7d  %s  %2d:%02d%s\r\n" % (
                    name + ".GIF", size, date, rng.randint(1, 12), rng.randint(0, 59),
                    rng.choice("ap")))
            if i not in only_mine:
                words = " ".join(rng.choices(WORDS, k=rng.randint(3, 6))).capitalize()
                board.write("%-13s%7d  %s  %s\r\n" % (name + ".GIF", size, date, words))


# The three reports by join, the key being the name before the ".": the lines of listing 1
# alone, those of listing 2 alone, and the lines of listing 2 whose name listing 1 holds too.
PEER = ("join -t . -v 1 {0} {1} > UL.DAT && join -t . -v 2 {0} {1} > DL.DAT && "
        "join -t . -o 2.1,2.2 {0} {1} > COMMON.DAT").format(LISTING1, LISTING2)


def fresh_directory(parent, name, listings):
    """A directory holding hard links to the listings and no report."""
    path = os.path.join(parent, name)
    os.makedirs(path, exist_ok=True)
    for listing in (LISTING1, LISTING2):
        target = os.path.join(path, listing)
        if os.path.exists(target):
            os.unlink(target)
        os.link(os.path.join(listings, listing), target)
    for report in REPORTS + (OUTPUT,):
        if os.path.exists(os.path.join(path, report)):
            os.unlink(os.path.join(path, report))
    return path


class Measure:
    """The small launcher (measure.c) that times a command and takes its peak memory."""

    def __init__(self, work):
        self.path = os.path.join(work, "measure")
        self.result = os.path.join(work, "measure.result")
        subprocess.run(["cc", "-O2", "-Wall", "-Wextra", "-o", self.path,
                        os.path.join(HERE, "bench", "measure.c")], check=True)

    def argv(self, command):
        return [self.path, self.result] + command

    def read(self):
        with open(self.result) as f:
            seconds, peak, status = f.read().split()
        return float(seconds), int(peak), int(status)


def run_redirected(measure, binary, directory):
    names = os.path.join(directory, "names")
    with open(names, "wb") as f:
        f.write(("%s\r%s\r" % (LISTING1, LISTING2)).encode())
    env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
    output = os.path.join(directory, OUTPUT)
    with open(names, "rb") as stdin, open(output, "wb") as stdout:
        subprocess.run(measure.argv([binary]), stdin=stdin, stdout=stdout, cwd=directory,
                       env=env)
    seconds, peak, status = measure.read()
    if status != 0:
        raise RuntimeError("twolist (redirected) ended with status %d" % status)
    return {"seconds": seconds, "max_rss_kib": peak, "output_bytes": os.path.getsize(output)}


def run_pty(measure, binary, directory):
    figures = run_on_pty(measure.argv([binary]), directory, LISTING1, LISTING2)
    _, peak, status = measure.read()
    if status != 0:
        raise RuntimeError("twolist (terminal) ended with status %d" % status)
    figures["max_rss_kib"] = peak
    return figures


def run_peer(measure, directory):
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
    subprocess.run(measure.argv(["sh", "-c", PEER]), cwd=directory, env=env)
    seconds, peak, status = measure.read()
    if status != 0:
        raise RuntimeError("the join peer ended with status %d" % status)
    return {"seconds": seconds, "max_rss_kib": peak}


class Floor:
    """The floor program (floor.c), built once."""

    def __init__(self, work):
        self.path = os.path.join(work, "floor-program")
        subprocess.run(["cc", "-O2", "-Wall", "-Wextra", "-o", self.path,
                        os.path.join(HERE, "bench", "floor.c")], check=True)

    def command(self, sizes, output_bytes):
        """Writes each report with as many bytes as `sizes` (join's reports) says, and
        output_bytes to standard output."""
        command = [self.path, "-o", str(output_bytes), LISTING1, LISTING2]
        for report, source in zip(REPORTS, ("1", "2", "2")):
            command += [report, str(sizes[report]), source]
        return command


def run_floor(measure, floor, directory, sizes, output_bytes=0):
    """The floor; with output_bytes, those bytes go to a file as standard output."""
    with open(os.path.join(directory, OUTPUT), "wb") as stdout:
        subprocess.run(measure.argv(floor.command(sizes, output_bytes)), cwd=directory,
                       stdout=stdout)
    seconds, peak, status = measure.read()
    if status != 0:
        raise RuntimeError("the floor ended with status %d" % status)
    return {"seconds": seconds, "max_rss_kib": peak}


def report_sizes(directory):
    return {report: os.path.getsize(os.path.join(directory, report)) for report in REPORTS}


def same_file(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            piece = fa.read(1 << 20)
            if piece != fb.read(1 << 20):
                return False
            if not piece:
                return True


def same_reports(directory, peer):
    return all(same_file(os.path.join(directory, r), os.path.join(peer, r)) for r in REPORTS)


def build():
    """Brings the Release build up to date, unless TWOLIST names the binary to time."""
    if "TWOLIST" in os.environ:
        return
    if not os.path.exists(os.path.join(HERE, "build", "release", "CMakeCache.txt")):
        subprocess.run(["cmake", "--preset", "release", "-DTWOLIST_TESTS=OFF"], cwd=HERE,
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "build/release", "--target", "twolist"], cwd=HERE,
                   check=True, stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sizes", default="1000000,4000000,10000000",
                        help="names per listing, comma separated")
    parser.add_argument("--runs", type=int, default=5, help="runs of each, at least 5")
    parser.add_argument("--seed", type=int, default=1991)
    parser.add_argument("--work", help="a directory to keep the listings in (default: temporary)")
    parser.add_argument("--baseline", help="a second twolist binary to time side by side")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    binary = os.environ.get("TWOLIST", os.path.join(HERE, "build", "release", "twolist"))
    build()

    work = args.work or tempfile.mkdtemp(prefix="twolist-bench-")
    os.makedirs(work, exist_ok=True)
    rows = []
    try:
        measure = Measure(work)
        floor = Floor(work)
        for names in sizes:
            listings = os.path.join(work, "listings-%d-%d" % (args.seed, names))
            if not os.path.exists(os.path.join(listings, LISTING2)):
                os.makedirs(listings, exist_ok=True)
                generate(names, args.seed, listings)
            # One run of the peer and one of twolist redirected that are not counted: they give
            # the floor its report and output sizes and bring the listings into the page cache.
            run_peer(measure, fresh_directory(work, "peer", listings))
            sizes = report_sizes(os.path.join(work, "peer"))
            output_bytes = run_redirected(measure, binary, fresh_directory(
                work, "redirected", listings))["output_bytes"]
            runs = {"redirected": [], "terminal": [], "peer": [], "floor": [],
                    "floor redirected": []}
            if args.baseline:
                runs.update({"baseline redirected": [], "baseline terminal": []})
            order = list(runs)
            for i in range(max(args.runs, 1)):
                lead = i % len(order)
                for route in order[lead:] + order[:lead]:  # each route leads in turn
                    runs[route].append(run_route(route, measure, floor, binary, args.baseline,
                                                 fresh_directory(work, route.replace(" ", "-"),
                                                                 listings),
                                                 sizes, output_bytes))
            checks = check_runs(work, runs, sizes, output_bytes)
            rows.append(summary(names, listings, runs, checks))
            print_row(rows[-1])
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
    print_targets(rows)
    return 0 if all(row["same"] for row in rows) else 1


def run_route(route, measure, floor, binary, baseline, directory, sizes, output_bytes):
    which = baseline if route.startswith("baseline") else binary
    if route == "floor redirected":
        return run_floor(measure, floor, directory, sizes, output_bytes)
    if route == "floor":
        return run_floor(measure, floor, directory, sizes)
    if route.endswith("redirected"):
        return run_redirected(measure, which, directory)
    if route.endswith("terminal"):
        return run_pty(measure, which, directory)
    return run_peer(measure, directory)


def check_runs(work, runs, sizes, output_bytes):
    """Whether each route made join's reports; the redirected ones and the redirected floor
    wrote output_bytes to standard output (and the baseline's output equals twolist's)."""
    for floor in ("floor", "floor-redirected"):
        if report_sizes(os.path.join(work, floor)) != sizes:
            raise RuntimeError("the floor wrote reports of other sizes than join's")
    if os.path.getsize(os.path.join(work, "floor-redirected", OUTPUT)) != output_bytes:
        raise RuntimeError("the redirected floor wrote another number of bytes than twolist")
    peer = os.path.join(work, "peer")
    checks = {route: same_reports(os.path.join(work, route.replace(" ", "-")), peer)
              for route in runs if route.endswith(("redirected", "terminal"))
              and not route.startswith("floor")}
    checks["redirected output"] = all(r["output_bytes"] == output_bytes
                                      for r in runs["redirected"])
    if runs.get("baseline redirected"):
        checks["redirected output as the baseline's"] = same_file(
            os.path.join(work, "redirected", OUTPUT),
            os.path.join(work, "baseline-redirected", OUTPUT))
    return checks


def summary(names, listings, runs, checks):
    def seconds(route):
        return [r["seconds"] for r in runs[route]]

    def ratios(route, to="peer"):
        return [a / b for a, b in zip(seconds(route), seconds(to))]

    size = sum(os.path.getsize(os.path.join(listings, f)) for f in (LISTING1, LISTING2))
    return {
        "names": names,
        "megabytes": size / 1e6,
        "runs": len(runs["peer"]),
        "redirected": statistics.median(seconds("redirected")),
        "terminal": statistics.median(seconds("terminal")),
        "peer": statistics.median(seconds("peer")),
        "floor": statistics.median(seconds("floor")),
        "floor_redirected": statistics.median(seconds("floor redirected")),
        "output_bytes": runs["redirected"][0]["output_bytes"],
        "redirected_ratio": statistics.median(ratios("redirected")),
        "terminal_ratio": statistics.median(ratios("terminal")),
        "redirected_floor_ratio": statistics.median(ratios("redirected", "floor redirected")),
        "terminal_floor_ratio": statistics.median(ratios("terminal", "floor")),
        "terminal_bytes": statistics.median(r["bytes"] for r in runs["terminal"]),
        "typed_one_bytes": max(r["typed_one_bytes"] for r in runs["terminal"]),
        "rss_redirected": max(r["max_rss_kib"] for r in runs["redirected"]),
        "rss_terminal": max(r["max_rss_kib"] for r in runs["terminal"]),
        "rss_peer": max(r["max_rss_kib"] for r in runs["peer"]),
        "rss_floor": max(r["max_rss_kib"] for r in runs["floor"] + runs["floor redirected"]),
        "same": all(checks.values()),
        "checks": checks,
        "baseline": {route: statistics.median(ratios(route, "baseline " + route))
                     for route in ("redirected", "terminal") if runs.get("baseline " + route)},
    }


def print_row(row):
    per_line = 1e9 / (2 * row["names"])
    print("%d names a listing (%.1f MB in all), medians of %d interleaved runs:" % (
        row["names"], row["megabytes"], row["runs"]))
    print("  twolist redirected  %8.3f s  %5.2f x join  %5.2f x floor  %6.1f ns a line  "
          "peak %5d KiB  %d bytes of output" % (
              row["redirected"], row["redirected_ratio"], row["redirected_floor_ratio"],
              row["redirected"] * per_line, row["rss_redirected"], row["output_bytes"]))
    print("  twolist terminal    %8.3f s  %5.2f x join  %5.2f x floor  %6.1f ns a line  "
          "peak %5d KiB  %d bytes to the terminal" % (
              row["terminal"], row["terminal_ratio"], row["terminal_floor_ratio"],
              row["terminal"] * per_line, row["rss_terminal"], row["terminal_bytes"]))
    print("  join peer (3 runs)  %8.3f s                                            "
          "peak %5d KiB" % (row["peer"], row["rss_peer"]))
    print("  floor               %8.3f s                                            "
          "peak %5d KiB" % (row["floor"], row["rss_floor"]))
    print("  floor redirected    %8.3f s   (the floor and the same output bytes to a file)" %
          row["floor_redirected"])
    print("  one typed character: at most %d bytes to the terminal" % row["typed_one_bytes"])
    for route, ratio in row["baseline"].items():
        print("  twolist %-11s %5.3f x the baseline (median of the pairs)" % (route, ratio))
    print("  checks: %s" % ", ".join(
        "%s %s" % (route, "yes" if same else "NO") for route, same in row["checks"].items()))
    sys.stdout.flush()


def print_targets(rows):
    large = [r for r in rows if r["names"] >= 800000] or rows[-1:]
    if not large:
        return
    rss = [max(r["rss_redirected"], r["rss_terminal"]) for r in rows]
    print("targets at %s names:" % ", ".join(str(r["names"]) for r in large))
    def bound(route, figure, limit, name):
        key = route + figure
        return ("%s at most %s x %s (%s)" % (
            route, limit, name, ", ".join("%.2f" % r[key] for r in large)),
            all(r[key] <= limit for r in large))

    checks = [
        bound("redirected", "_ratio", 0.30, "join"),
        bound("terminal", "_ratio", 0.30, "join"),
        bound("redirected", "_floor_ratio", 1.5, "the floor"),
        bound("terminal", "_floor_ratio", 1.5, "the floor"),
        ("at most 1 MiB to the terminal", all(r["terminal_bytes"] <= 1 << 20 for r in large)),
        ("peak memory at most 8 MiB (%d to %d KiB over all sizes)" % (min(rss), max(rss)),
         max(rss) <= 8 * 1024),
        ("one typed character at most 32 bytes",
         max(r["typed_one_bytes"] for r in rows) <= 32),
    ]
    for text, met in checks:
        print("  %-64s %s" % (text, "met" if met else "MISSED"))


if __name__ == "__main__":
    sys.exit(main())
