#!/usr/bin/env python3
"""Times how soon twolist answers the user on a pseudo-terminal of 80x25, on a terminal that
answers the start-up queries and on one that never does (a serial line, a minimal terminal):
the first prompt (from the start of the process until the prompt waits with its cursor shown),
a lone Esc (from the key until its erasing is drawn) and Alt-P, ESC P in one read (until the P
is drawn). Prints the medians of interleaved runs, side by side with a second binary when
--baseline names one; a key that never shows within two seconds counts as "never".

    bench/key_latency.py [--runs 5] [--binary build/release/twolist] [--baseline OTHER]
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_driver import PtyRun  # noqa: E402

QUERY = b"\x1b[c"  # the device attributes' query, which the program sends last
ANSWERS = b"\x1bP1$r2 q\x1b\\\x1b[?62;22c"
PROMPT = b"YOUR directory file:?"
SHOW_CURSOR = b"\x1b[?25h"
PATIENCE = 2.0  # seconds a key may take before it counts as never shown


class Terminal(PtyRun):
    """A run whose terminal answers the program's queries as they come, or never."""

    def __init__(self, argv, work_dir, env, answers):
        super().__init__(argv, work_dir, env)
        self.answers = answers
        self.seen = bytearray()

    def _read(self, timeout):
        alive = super()._read(timeout)
        if self.answers and QUERY not in self.seen and QUERY in self.text:
            self.type(ANSWERS)
        self.seen += self.text[-64:]
        return alive

    def seconds_until(self, needle, start, patience=PATIENCE):
        """Seconds from start until needle has come since the last mark; None when it never does."""
        while needle not in self.text:
            if not self._read(0.002) or time.perf_counter() - start > patience:
                return None
        return time.perf_counter() - start

    def end(self):
        try:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
            os.close(self.master)
        except OSError:
            pass


def one_run(binary, answers):
    env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8"}
    with tempfile.TemporaryDirectory() as work:
        start = time.perf_counter()
        run = Terminal([binary], work, env, answers)
        try:
            shown = run.seconds_until(PROMPT, start, 10.0)
            prompt = None if shown is None else run.seconds_until(SHOW_CURSOR, start, 10.0)
            if prompt is None:
                return {}
            run.type(b"x")
            run.wait_quiet()
            run.mark()
            start = time.perf_counter()
            run.type(b"\x1b")
            esc = run.seconds_until(b"\x1b[", start)
            run.wait_quiet()
            run.mark()
            start = time.perf_counter()
            run.type(b"\x1bP")
            alt_p = run.seconds_until(b"P", start)
            return {"first prompt": prompt, "lone Esc": esc, "Alt-P": alt_p}
        finally:
            run.end()


def median(values):
    shown = [v for v in values if v is not None]
    if len(shown) < len(values):
        return "never" if not shown else "never (%d of %d)" % (len(values) - len(shown), len(values))
    return "%.0f ms" % (statistics.median(shown) * 1000)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--binary", default="build/release/twolist")
    parser.add_argument("--baseline", help="a second twolist binary to time side by side")
    args = parser.parse_args()
    binaries = [("twolist", os.path.abspath(args.binary))]
    if args.baseline:
        binaries.append(("baseline", os.path.abspath(args.baseline)))
    figures = {}
    for _ in range(args.runs):
        for answers in (True, False):
            for name, binary in binaries:
                for measure, value in one_run(binary, answers).items():
                    figures.setdefault((answers, measure, name), []).append(value)
    names = [name for name, _ in binaries]
    print("| terminal | measure | " + " | ".join(names) + " |")
    print("|---|---|" + "---|" * len(names))
    for answers in (True, False):
        for measure in ("first prompt", "lone Esc", "Alt-P"):
            row = [median(figures.get((answers, measure, name), [None])) for name in names]
            kind = "answers" if answers else "never answers"
            print("| %s | %s | %s |" % (kind, measure, " | ".join(row)))


if __name__ == "__main__":
    main()
