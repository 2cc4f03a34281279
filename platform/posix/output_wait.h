#pragma once
// Output that never blocks the run. A terminal whose output is held, a pipe whose reader stays
// but never reads: a plain write to them waits for ever, and no signal can end the run while it
// waits. So the host writes to such files through a description of its own that does not block
// (the descriptions that the shell and other programs share keep their mode), and waits for room
// with poll, beating the pulse. Once an ending signal has come, output gets a short while more
// (PosixSystem::outputDeadline) and what it has not taken by then is dropped.

#include <chrono>
#include <functional>
#include <optional>

#include "platform/posix/host_pulse.h"

namespace twolist::host {

// The moment from which output no longer waits for a reader; nothing: no limit (yet). A wait
// asks again after every wake, since an ending signal may come while it waits.
using OutputDeadline = WaitEnd;

// A new non-blocking description, open for writing, of the terminal, pipe or FIFO that fd
// writes to; -1 when fd is anything else (a regular file keeps its own position) or none can be
// had. The caller closes it.
int openNonBlockingWriter(int fd);

// Whether a write to fd may wait in the kernel for a reader: a socket, terminal, pipe or FIFO
// whose description blocks. A regular file never waits for one.
bool writesMayBlock(int fd);

// Waits until fd takes bytes (or has failed: the write tells), beating pulse (null: none)
// whenever a task is due or a signal has come. False once the deadline has passed: the bytes
// are to be dropped. Only a beat can throw (EndingSignal).
bool waitToWrite(HostPulse* pulse, int fd, const OutputDeadline& deadline);

}  // namespace twolist::host
