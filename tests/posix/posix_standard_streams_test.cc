#include "platform/posix/posix_standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "runtime/host/system.h"

#include "tests/support/child_signals.h"

namespace twolist::host {
namespace {

// Puts a pipe in place of standard input for the life of the object.
class PipeAsStandardInput {
 public:
  PipeAsStandardInput() {
    saved_ = ::dup(STDIN_FILENO);
    int ends[2];
    if (saved_ < 0 || ::pipe(ends) != 0) return;
    writeEnd_ = ends[1];
    ok_ = ::dup2(ends[0], STDIN_FILENO) == STDIN_FILENO;
    ::close(ends[0]);
  }
  ~PipeAsStandardInput() {
    closeWriteEnd();
    if (saved_ >= 0) {
      ::dup2(saved_, STDIN_FILENO);
      ::close(saved_);
    }
  }
  bool ok() const { return ok_; }
  int writeEnd() const { return writeEnd_; }
  void closeWriteEnd() {
    if (writeEnd_ >= 0) ::close(writeEnd_);
    writeEnd_ = -1;
  }

 private:
  int saved_ = -1;
  int writeEnd_ = -1;
  bool ok_ = false;
};

TEST(PosixStandardStreamsTest, ReadsEveryByteOfStandardInputThenTheEnd) {
  PipeAsStandardInput input;
  ASSERT_TRUE(input.ok());
  // More than one read's worth, with every byte value.
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i % 256);
  std::thread writer([&] {
    ASSERT_EQ(::write(input.writeEnd(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    input.closeWriteEnd();
  });
  PosixStandardStreams streams;
  EXPECT_FALSE(streams.inputIsConsole());
  std::string read;
  for (int b = streams.readInputByte(); b >= 0; b = streams.readInputByte()) {
    read += static_cast<char>(b);
  }
  writer.join();
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(streams.readInputByte(), -1);  // and it stays ended
}

// A pipe left non-blocking by whoever started the program has no byte yet, but has not ended:
// the read waits for it instead of reporting the end of the input.
TEST(PosixStandardStreamsTest, NonBlockingStandardInputWaitsForItsNextByte) {
  PipeAsStandardInput input;
  ASSERT_TRUE(input.ok());
  ASSERT_EQ(::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the reader finds it empty
    ASSERT_EQ(::write(input.writeEnd(), "k", 1), 1);
    input.closeWriteEnd();
  });
  PosixStandardStreams streams;
  const int first = streams.readInputByte();
  const int second = streams.readInputByte();
  writer.join();
  EXPECT_EQ(first, 'k');
  EXPECT_EQ(second, -1);
}

// A pipe left non-blocking that fills up takes part of a write and then refuses the rest for a
// while (EAGAIN): what it took is never sent again, also when an ending signal leaves the wait
// for room and the ending writes out the rest. In a child, whose standard output is the pipe.
TEST(PosixStandardStreamsTest, NonBlockingStandardOutputGetsEveryByteOnce) {
  struct Case {
    const char* name;
    bool signalInTheWait;
  };
  const Case cases[] = {
      {"written out at once", false},
      {"an ending signal in the wait for room", true},
  };
  std::string bytes;  // numbered lines, several times what a pipe holds
  for (int i = 0; bytes.size() < 300'000; ++i) bytes += std::to_string(100000 + i) + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      takeDefaultSignals();
      ::dup2(ends[1], STDOUT_FILENO);
      ::close(ends[0]);
      ::close(ends[1]);
      ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
      bool signalled = false;
      {
        HostPulse pulse;
        // As the host's pulse acts on an ending signal: the beat leaves the wait by throwing.
        pulse.add([&] {
          if (c.signalInTheWait && !std::exchange(signalled, true)) throw EndingSignal{SIGTERM};
          return HostPulse::Due{};
        });
        PosixStandardStreams streams;
        streams.usePulse(pulse);
        try {
          streams.writeOutput(bytes);
          streams.flushOutput();
        } catch (const EndingSignal&) {
          streams.flushOutput();  // as the ending does
        }
      }
      std::_Exit(c.signalInTheWait && !signalled ? 3 : 0);
    }
    ::close(ends[1]);
    // The pipe fills up before anything is read: the output has to wait for room.
    const int capacity = ::fcntl(ends[0], F_GETPIPE_SZ);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int held = 0; held < capacity && std::chrono::steady_clock::now() < until;) {
      ::poll(nullptr, 0, 1);
      ::ioctl(ends[0], FIONREAD, &held);
    }
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes) << "the bytes differ from the first on";
  }
}

// Standard output to a file, from a place that is no multiple of the room (a prompt written out
// first): once the room fills, each write-out ends on a multiple of it in the file, and every
// byte arrives once, in order.
TEST(PosixStandardStreamsTest, FullRoomsGoOutUpToWholeRoomsOfTheFile) {
  char path[] = "/tmp/twolist-streams-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  const std::string prompt(430, 'p');
  std::string bytes;
  for (int i = 0; bytes.size() < 300'000; ++i) bytes += std::to_string(100000 + i) + "\r\n";
  const pid_t child = ::fork();
  if (child == 0) {
    takeDefaultSignals();
    ::dup2(file, STDOUT_FILENO);
    int odd = 0;  // file sizes seen between the calls that are not whole rooms
    {
      PosixStandardStreams streams;
      streams.writeOutput(prompt);
      streams.flushOutput();
      const auto room = static_cast<off_t>(PosixStandardStreams::kOutputBufferSize);
      for (std::size_t at = 0; at < bytes.size(); at += 1000) {
        streams.writeOutput(std::string_view(bytes).substr(at, 1000));
        struct stat status {};
        ::fstat(STDOUT_FILENO, &status);
        if (status.st_size != 430 && status.st_size % room != 0) ++odd;
      }
    }
    std::_Exit(odd == 0 ? 0 : 3);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string written(prompt.size() + bytes.size() + 1, '\0');
  const ssize_t got = ::pread(file, written.data(), written.size(), 0);
  ::close(file);
  ::unlink(path);
  ASSERT_EQ(got, static_cast<ssize_t>(prompt.size() + bytes.size()));
  written.resize(static_cast<std::size_t>(got));
  EXPECT_TRUE(written == prompt + bytes) << "the bytes differ";
}

}  // namespace
}  // namespace twolist::host
