#include "platform/posix/host_pulse.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/posix/test_pipe.h"

namespace twolist::host {
namespace {

using Clock = HostPulse::Clock;
using Due = HostPulse::Due;
using std::chrono::milliseconds;

class HostPulseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pipe_.ok()); }
  int readEnd() const { return pipe_.readEnd(); }
  int writeEnd() const { return pipe_.writeEnd(); }

 private:
  TestPipe pipe_;
};

// A wait beats at its start and whenever a task is due, and only then: at a prompt with nothing
// due it sleeps through.
TEST_F(HostPulseTest, AWaitBeatsOnlyWhenATaskIsDue) {
  struct Row {
    const char* what;
    std::optional<milliseconds> every;  // nothing: never due
    int fewest;
    int most;
  };
  const Row rows[] = {
      {"never due", std::nullopt, 2, 2},
      {"due every 25 ms", milliseconds{25}, 3, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostPulse pulse;
    int beats = 0;
    pulse.add([&]() -> Due {
      ++beats;
      if (!row.every) return std::nullopt;
      return Clock::now() + *row.every;
    });
    const auto start = Clock::now();
    EXPECT_EQ(waitFor(&pulse, readEnd(), POLLIN, milliseconds{100}), 0);
    EXPECT_GE(Clock::now() - start, milliseconds{100});
    // One beat at the start, one as the time runs out, and one each time the task is due.
    EXPECT_GE(beats, row.fewest);
    EXPECT_LE(beats, row.most);
  }
}

// A task due at a moment is beaten by then, not much later, also in a wait without a limit.
TEST_F(HostPulseTest, ATaskIsBeatenWhenItIsDue) {
  HostPulse pulse;
  const auto start = Clock::now();
  const auto due = start + milliseconds{30};
  std::optional<Clock::time_point> beatenAt;
  pulse.add([&]() -> Due {
    if (Clock::now() < due) return due;
    beatenAt = Clock::now();
    EXPECT_EQ(::write(writeEnd(), "x", 1), 1);  // ends the wait
    return std::nullopt;
  });
  EXPECT_EQ(waitFor(&pulse, readEnd(), POLLIN) & POLLIN, POLLIN);
  ASSERT_TRUE(beatenAt);
  EXPECT_GE(*beatenAt, due);
  EXPECT_LT(*beatenAt - due, milliseconds{500});  // a loaded machine's lateness, not a slice's
}

// A beat tells the earliest moment any of its tasks is due, nothing when none is.
TEST_F(HostPulseTest, ABeatReturnsTheEarliestDueOfItsTasks) {
  const auto now = Clock::now();
  const Due later = now + milliseconds{50};
  const Due sooner = now + milliseconds{20};
  HostPulse pulse;
  EXPECT_EQ(pulse.beat(), std::nullopt);
  pulse.add([] { return Due{}; });
  EXPECT_EQ(pulse.beat(), std::nullopt);
  pulse.add([&] { return later; });
  EXPECT_EQ(pulse.beat(), later);
  const std::size_t soonest = pulse.add([&] { return sooner; });
  EXPECT_EQ(pulse.beat(), sooner);
  pulse.remove(soonest);
  EXPECT_EQ(pulse.beat(), later);
}

TEST_F(HostPulseTest, AWaitEndsWithTheReadinessOnceDataArrives) {
  HostPulse pulse;
  int beats = 0;
  pulse.add([&] {
    if (++beats == 3) {
      EXPECT_EQ(::write(writeEnd(), "x", 1), 1);
    }
    return Due{Clock::now()};  // due again at once: the wait beats on
  });
  EXPECT_EQ(waitFor(&pulse, readEnd(), POLLIN) & POLLIN, POLLIN);
  EXPECT_EQ(beats, 3);
}

TEST_F(HostPulseTest, ARemovedTaskNoLongerRuns) {
  HostPulse pulse;
  int first = 0;
  int second = 0;
  const std::size_t number = pulse.add([&] {
    ++first;
    return Due{};
  });
  pulse.add([&] {
    ++second;
    return Due{};
  });
  pulse.beat();
  pulse.remove(number);
  pulse.beat();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

// An owner whose adding ran out of memory still removes its number as it goes away: a
// destructor must not throw.
TEST_F(HostPulseTest, RemovingANumberNeverHandedOutChangesNothing) {
  HostPulse pulse;
  pulse.remove(0);
  int beats = 0;
  pulse.add([&] {
    ++beats;
    return Due{};
  });
  pulse.remove(7);
  pulse.beat();
  EXPECT_EQ(beats, 1);
}

// A task's number stays its own: owners remove theirs in any order.
TEST_F(HostPulseTest, RemovingATaskLeavesTheOthersTheirNumbers) {
  HostPulse pulse;
  std::string ran;
  const std::size_t first = pulse.add([&] {
    ran += '1';
    return Due{};
  });
  const std::size_t second = pulse.add([&] {
    ran += '2';
    return Due{};
  });
  pulse.add([&] {
    ran += '3';
    return Due{};
  });
  pulse.remove(first);
  pulse.remove(second);
  pulse.beat();
  EXPECT_EQ(ran, "3");
}

TEST_F(HostPulseTest, ATaskThatThrowsEndsTheWait) {
  HostPulse pulse;
  pulse.add([]() -> Due { throw std::runtime_error("a signal arrived"); });
  EXPECT_THROW(waitFor(&pulse, readEnd(), POLLIN), std::runtime_error);
}

// As the host's handlers do: the signal is recorded, then the waits are woken.
std::atomic<bool> recorded{false};
extern "C" void recordAndWake(int /*signal*/) {
  recorded.store(true);
  wakeWaits();
}

class SignalWakeTest : public HostPulseTest {
 protected:
  void SetUp() override {
    HostPulseTest::SetUp();
    prepareSignalWake();
    recorded.store(false);
    struct sigaction action {};
    action.sa_handler = recordAndWake;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous_), 0);
  }
  void TearDown() override { sigaction(SIGUSR1, &previous_, nullptr); }

 private:
  struct sigaction previous_ {};
};

enum class Arrival { duringTheSleep, afterTheBeatLookedBeforeTheSleep, takenByAWaitInsideTheBeat };

// A signal is acted on at once, whenever it comes: while the wait sleeps, and in the race where
// it comes after the beat looked for it and before the wait sleeps, also when a wait inside the
// beat (a drawing waiting for room) has taken its wake. The wait has no task due and a limit
// far off: a lost signal shows as a wait that lasts until the limit.
TEST_F(SignalWakeTest, ASignalIsActedOnAtOnceHoweverItArrives) {
  const Arrival arrivals[] = {Arrival::duringTheSleep, Arrival::afterTheBeatLookedBeforeTheSleep,
                              Arrival::takenByAWaitInsideTheBeat};
  for (const Arrival arrival : arrivals) {
    SCOPED_TRACE(static_cast<int>(arrival));
    recorded.store(false);
    HostPulse pulse;
    int beats = 0;
    pulse.add([&]() -> Due {
      if (recorded.load()) throw std::runtime_error("acted on the signal");
      if (++beats > 1 || arrival == Arrival::duringTheSleep) return std::nullopt;
      ::raise(SIGUSR1);
      if (arrival == Arrival::takenByAWaitInsideTheBeat) {
        EXPECT_EQ(waitFor(nullptr, readEnd(), POLLIN, milliseconds{0}), 0);
      }
      return std::nullopt;
    });
    const pthread_t waiter = pthread_self();
    std::thread sender;
    if (arrival == Arrival::duringTheSleep) {
      sender = std::thread([waiter] {
        std::this_thread::sleep_for(milliseconds{30});
        pthread_kill(waiter, SIGUSR1);
      });
    }
    const auto start = Clock::now();
    EXPECT_THROW(waitFor(&pulse, readEnd(), POLLIN, std::chrono::seconds{3}), std::runtime_error);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds{1});
    if (sender.joinable()) sender.join();
  }
}

}  // namespace
}  // namespace twolist::host
