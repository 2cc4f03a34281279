#!/usr/bin/env python3
"""Counts how often twolist wakes while it sits at its first prompt on a pseudo-terminal of
80x25 with nobody typing: the voluntary context switches of all its threads (each sleep that
ends is one) over a span of seconds, as wake-ups a second.

    bench/idle_wakeups.py [--seconds S] [--runs N] [TWOLIST ...]

Without a program it measures build/release/twolist. Several programs are measured
interleaved, run by run, and each line gives the median and the range of its runs.
"""

import argparse
import os
import signal
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_driver import PtyRun  # noqa: E402

ENV = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8"}


def voluntary_switches(pid):
    """The voluntary context switches of every thread of pid so far."""
    total = 0
    task_dir = "/proc/%d/task" % pid
    for task in os.listdir(task_dir):
        with open(os.path.join(task_dir, task, "status")) as status:
            for line in status:
                if line.startswith("voluntary_ctxt_switches:"):
                    total += int(line.split()[1])
    return total


def drain_for(run, seconds):
    """Takes what the terminal sends for seconds; False if the program ended meanwhile."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not run._read(min(0.5, max(0.0, end - time.monotonic()))):
            return False
    return True


def idle_rate(program, seconds, work_dir):
    """Wake-ups a second of one run of program at its first prompt."""
    run = PtyRun([program], work_dir, ENV)
    try:
        run.wait_for_text(b"directory file:")
        # Past the start-up: the terminal's answers are given up on well before this.
        if not drain_for(run, 1.0):
            raise RuntimeError("%s ended at its first prompt" % program)
        before = voluntary_switches(run.pid)
        start = time.monotonic()
        if not drain_for(run, seconds):
            raise RuntimeError("%s ended at its first prompt" % program)
        rate = (voluntary_switches(run.pid) - before) / (time.monotonic() - start)
    finally:
        os.kill(run.pid, signal.SIGKILL)
        os.waitpid(run.pid, 0)
        os.close(run.master)
    return rate


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("programs", nargs="*",
                        default=[os.path.join(here, "..", "build", "release", "twolist")])
    arguments = parser.parse_args()
    programs = [os.path.abspath(p) for p in arguments.programs]
    work_dir = os.path.join(here, "..", "examples")
    rates = {p: [] for p in programs}
    for _ in range(arguments.runs):
        for program in programs:
            rates[program].append(idle_rate(program, arguments.seconds, work_dir))
    print("| program | wake-ups a second (median) | lowest | highest |")
    print("|---|---|---|---|")
    for program in programs:
        r = rates[program]
        print("| %s | %.1f | %.1f | %.1f |" % (program, statistics.median(r), min(r), max(r)))


if __name__ == "__main__":
    main()
