#!/usr/bin/env python3
"""Times `twolist --make-listing` of a big folder against `ls -l` of the same folder and takes
its memory a file. It makes, from a seed, a folder of regular files with varied names (mixed
case, accented letters, names without an extension, sizes and dates spread over the years) and
some that are left out (long names, forbidden characters, names that differ only in case, a
control character, bytes that are no UTF-8, a leading blank), plus hidden files, subfolders, a
FIFO and links; then runs, interleaved, twolist and `ls -l` on it (warm cache, output to
/dev/null) and twolist on an empty folder. It prints the medians, the median of the paired
ratios to `ls -l`, and the peak memory a file: the peak resident memory of the run on the folder
less that of the run on the empty folder, divided by the files.

    bench/make_listing.py [--files 300000] [--runs 7] [--seed 1990] [--work DIR]
                          [--baseline OTHER_TWOLIST]

With --baseline, a second twolist binary (an earlier build) runs in the same interleaving, its
figures are printed beside, and its listing, its standard error and its status are compared
byte for byte with this build's on the same folder.

The targets: at most 0.5 x the time of `ls -l`, at most 128 bytes of peak memory a file.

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
from against_join import Measure, build  # noqa: E402

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ENV = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "TZ": "Europe/Berlin"}
LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"
ACCENTED = "éñüçàÉÑÜ"
EXTENSIONS = ("gif", "GIF", "jpg", "png", "Txt", "")
# Names that are left out with a message, each made unique by a number.
LEFT_OUT = ("longfilename{}.jpeg", "a+b{}.gif", "x[{}].gif", "tab\t{}.gif", " {}.gif",
            "\u2603{}.gif")


def picture_name(rng, taken):
    """A fresh name with an 8.3 form, in mixed case."""
    while True:
        base = "".join(rng.choices(LETTERS, k=rng.randint(1, 7)))
        if rng.random() < 0.05:
            base += rng.choice(ACCENTED)
        extension = rng.choice(EXTENSIONS)
        name = base + ("." + extension if extension else "")
        if name.upper() not in taken:
            taken.add(name.upper())
            return name


def make_file(folder, name, rng):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.truncate(rng.choice((0, rng.randint(1, 99999), rng.randint(1, 10 ** 10))))
    when = rng.randint(315532800, 1893456000)  # 1980 to 2030
    os.utime(path, (when, when))


def make_folder(folder, files, seed):
    """About files entries: pictures, one in fifty left out for its name and one in fifty for
    its capitals, and a few that are passed over without a word."""
    rng = random.Random("%d-%d" % (seed, files))
    os.makedirs(folder)
    taken = set()
    for i in range(files):
        kind = i % 50
        if kind == 1:
            name = LEFT_OUT[(i // 50) % len(LEFT_OUT)].format(i)
        elif kind == 2:  # a second file whose name differs from a picture's only in case
            name = picture_name(rng, taken)
            make_file(folder, name.swapcase(), rng)
        elif kind == 3 and i % 1000 == 3:
            name = ".hidden%d" % i
        else:
            name = picture_name(rng, taken)
        make_file(folder, name, rng)
    os.mkdir(os.path.join(folder, "sub"))
    os.mkfifo(os.path.join(folder, "fifo"))
    os.symlink("nowhere", os.path.join(folder, "dangling.gif"))
    os.symlink(sorted(os.listdir(folder))[-1], os.path.join(folder, "linked.gif"))
    with open(os.path.join(folder.encode(), b"bad\xff.gif"), "wb"):
        pass
    for report in ("UL.DAT", "dl.dat"):
        make_file(folder, report, rng)


def run(measure, command, stdout=os.devnull, stderr=os.devnull):
    with open(stdout, "wb") as out, open(stderr, "wb") as err:
        subprocess.run(measure.argv(command), stdout=out, stderr=err, env=ENV,
                       stdin=subprocess.DEVNULL)
    seconds, peak, status = measure.read()
    return {"seconds": seconds, "peak": peak, "status": status}


def same_output(measure, work, binary, baseline, folder):
    """Whether both binaries give the same listing, standard error and status on folder."""
    results = []
    for which, path in (("this", binary), ("baseline", baseline)):
        out = os.path.join(work, which + ".out")
        err = os.path.join(work, which + ".err")
        status = run(measure, [path, "--make-listing", folder], out, err)["status"]
        with open(out, "rb") as o, open(err, "rb") as e:
            results.append((o.read(), e.read(), status))
    return results[0] == results[1], results[0]


def timed_runs(measure, commands, runs):
    """Each command runs times, each leading in turn."""
    figures = {name: [] for name in commands}
    order = list(commands)
    for i in range(runs):
        lead = i % len(order)
        for name in order[lead:] + order[:lead]:
            figures[name].append(run(measure, commands[name]))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--files", type=int, default=300000, help="entries in the folder")
    parser.add_argument("--runs", type=int, default=7, help="runs of each, at least 5")
    parser.add_argument("--seed", type=int, default=1990)
    parser.add_argument("--work", help="a directory to keep the folder in (default: temporary)")
    parser.add_argument("--baseline", help="a second twolist binary to time side by side")
    args = parser.parse_args()
    binary = os.environ.get("TWOLIST", os.path.join(HERE, "build", "release", "twolist"))
    build()
    work = args.work or tempfile.mkdtemp(prefix="twolist-listing-bench-")
    os.makedirs(work, exist_ok=True)
    try:
        return measured(args, binary, work)
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


def measured(args, binary, work):
    measure = Measure(work)
    folder = os.path.join(work, "folder-%d-%d" % (args.seed, args.files))
    if not os.path.isdir(folder):
        make_folder(folder, args.files, args.seed)
    empty = os.path.join(work, "empty")
    os.makedirs(empty, exist_ok=True)
    files = len(os.listdir(folder))
    commands = {"twolist": [binary, "--make-listing", folder], "ls -l": ["ls", "-l", folder],
                "twolist, empty folder": [binary, "--make-listing", empty]}
    if args.baseline:
        commands["baseline"] = [args.baseline, "--make-listing", folder]
        commands["baseline, empty folder"] = [args.baseline, "--make-listing", empty]
    timed_runs(measure, commands, 1)  # not counted: brings the folder into the cache
    figures = timed_runs(measure, commands, max(args.runs, 5))
    same = None
    if args.baseline:
        same, (listing, errors, status) = same_output(measure, work, binary, args.baseline, folder)
    else:
        listing = subprocess.run([binary, "--make-listing", folder], env=ENV,
                                 capture_output=True).stdout
        errors = b""
        status = 0
    print_table(args, files, figures, listing, errors, status, same)
    return judged(figures, files, same)


def median(figures, name, key):
    return statistics.median(r[key] for r in figures[name])


def ratio(figures, name, to="ls -l"):
    return statistics.median(a["seconds"] / b["seconds"]
                             for a, b in zip(figures[name], figures[to]))


def bytes_a_file(figures, files, name="twolist", empty="twolist, empty folder"):
    return (median(figures, name, "peak") - median(figures, empty, "peak")) * 1024 / files


def print_table(args, files, figures, listing, errors, status, same):
    lines = listing.count(b"\r\n") - 3
    left_out = max(errors.count(b"\n") - 1, 0)
    print("a folder of %d entries: %d listed, %d left out with a message; "
          "medians of %d interleaved runs, output to /dev/null, warm cache:" % (
              files, lines, left_out, len(figures["ls -l"])))
    print("  %-24s %9s %11s %10s %12s" % ("", "seconds", "x ls -l", "peak KiB", "bytes a file"))
    for name in figures:
        if name.endswith("empty folder"):
            continue
        shown_ratio = "" if name == "ls -l" else "%.3f" % ratio(figures, name)
        per_file = ""
        if name in ("twolist", "baseline"):
            per_file = "%.1f" % bytes_a_file(figures, files, name, name.split(",")[0] +
                                             (", empty folder"))
        print(("  %-24s %9.3f %11s %10d %12s" % (name, median(figures, name, "seconds"),
                                                 shown_ratio, median(figures, name, "peak"),
                                                 per_file)).rstrip())
    for name in figures:
        if name.endswith("empty folder"):
            print("  %-24s %9.3f %11s %10d" % (name, median(figures, name, "seconds"), "",
                                               median(figures, name, "peak")))
    if same is not None:
        print("  listing, standard error and status (%d) the same as the baseline's: %s" % (
            status, "yes" if same else "NO"))
    sys.stdout.flush()


def judged(figures, files, same):
    checks = [
        ("at most 0.5 x the time of ls -l (%.3f)" % ratio(figures, "twolist"),
         ratio(figures, "twolist") <= 0.5),
        ("at most 128 bytes of peak memory a file (%.1f)" % bytes_a_file(figures, files),
         bytes_a_file(figures, files) <= 128),
    ]
    if same is not None:
        checks.append(("the same output as the baseline", same))
    print("targets:")
    for text, met in checks:
        print("  %-64s %s" % (text, "met" if met else "MISSED"))
    return 0 if all(met for _, met in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
