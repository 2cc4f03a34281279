"""Runs twolist on a pseudo-terminal of 80 columns by 25 rows as a user would: waits for each
prompt, types the two listing names and drains everything the program sends to the terminal,
counting the bytes. Used by against_join.py; run alone it prints one run's figures:

    bench/pty_driver.py WORK_DIR LISTING1 LISTING2 COMMAND [ARGUMENT ...]

COMMAND is twolist, or a launcher that runs it (against_join.py measures its memory so).
"""

import errno
import fcntl
import os
import select
import struct
import sys
import termios
import time

ROWS, COLUMNS = 25, 80
# How long the terminal must stay silent before a screen counts as drawn; the program draws
# at most about 60 times a second, so this spans several drawing intervals.
QUIET_SECONDS = 0.08
DEADLINE_SECONDS = 120.0


class PtyRun:
    """One run of the program on a fresh pseudo-terminal, its slave as the controlling terminal
    and the standard streams."""

    def __init__(self, argv, work_dir, env):
        pid, master = os.forkpty()
        if pid == 0:  # the child: the terminal's size first, so the first drawing sees it
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
                os.chdir(work_dir)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.pid = pid
        self.master = master
        self.received = 0
        self.ended = False
        self.status = None
        self.rusage = None
        self.text = bytearray()  # what came since the last mark, to look for a prompt in

    def _read(self, timeout):
        """Takes what the terminal has within timeout seconds; False once it has closed."""
        if self.ended:
            return False
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.master, 1 << 16)
        except OSError as error:
            if error.errno != errno.EIO:
                raise
            data = b""
        if not data:
            self.ended = True
            return False
        self.received += len(data)
        self.text += data
        return True

    def wait_for_text(self, needle):
        """Drains until needle has come since the last mark, then until the terminal is quiet."""
        deadline = time.monotonic() + DEADLINE_SECONDS
        while needle not in self.text:
            if not self._read(0.5) or time.monotonic() > deadline:
                raise RuntimeError("the program never showed %r" % needle)
        self.wait_quiet()

    def wait_quiet(self):
        last = self.received
        quiet_since = time.monotonic()
        while time.monotonic() - quiet_since < QUIET_SECONDS:
            if not self._read(QUIET_SECONDS / 4):
                return
            if self.received != last:
                last = self.received
                quiet_since = time.monotonic()

    def mark(self):
        self.text = bytearray()
        return self.received

    def type(self, data):
        os.write(self.master, data)

    def wait_for_exit(self):
        deadline = time.monotonic() + DEADLINE_SECONDS
        while self._read(0.5):
            if time.monotonic() > deadline:
                os.kill(self.pid, 9)
                raise RuntimeError("the program did not end")
        _, self.status, self.rusage = os.wait4(self.pid, 0)
        os.close(self.master)


def run_on_pty(argv, work_dir, listing1, listing2, env=None):
    """One whole run; returns the figures of the part after the second Enter and of typing."""
    if env is None:
        env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8"}
    run = PtyRun(argv, work_dir, env)
    try:
        run.wait_for_text(b"directory file:")
        # One typed character at the prompt, alone, to count what its echo costs.
        before = run.mark()
        run.type(listing1[:1].encode())
        run.wait_quiet()
        typed_one = run.received - before
        run.type(listing1[1:].encode() + b"\r")
        run.wait_for_text(b"directory file:")
        run.type(listing2.encode())
        run.wait_quiet()
        before = run.mark()
        start = time.perf_counter()
        run.type(b"\r")
        run.wait_for_exit()
        seconds = time.perf_counter() - start
    except BaseException:
        try:
            os.kill(run.pid, 9)
            os.waitpid(run.pid, 0)
        except OSError:
            pass
        raise
    return {
        "seconds": seconds,
        "bytes": run.received - before,
        "typed_one_bytes": typed_one,
        "exit_status": os.waitstatus_to_exitcode(run.status),
    }


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    figures = run_on_pty([os.path.abspath(sys.argv[4])] + sys.argv[5:], sys.argv[1], sys.argv[2],
                         sys.argv[3])
    for name, value in figures.items():
        print("%s: %s" % (name, value))
