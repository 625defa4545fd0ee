// The hidraw backend's wait loop, on a non-blocking socket pair that keeps
// report boundaries as a hidraw node does.
#include "device/poll_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include "device/tests/disturbed_call.h"

namespace tolvaren {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class PollChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    // Non-blocking, as the hidraw backend opens its nodes.
    ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    channel = std::make_unique<PollChannel>(fds[0]);
    peer = fds[1];
  }
  // The same socket, with calls that meet the given races.
  template <typename Io>
  Io& raceWith(std::unique_ptr<Io> io) {
    Io& raced = *io;
    channel = std::make_unique<PollChannel>(::dup(channel->Fd()), std::move(io));
    return raced;
  }
  // Writes reports until the socket takes no more, so that a write waits.
  void FillTheQueue() {
    const std::uint8_t report[64] = {4};
    while (::write(channel->Fd(), report, sizeof report) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
  }
  void TearDown() override {
    if (peer >= 0) ::close(peer);
  }
  void ClosePeer() {
    ::close(peer);
    peer = -1;
  }

  std::unique_ptr<PollChannel> channel;
  int peer = -1;
};

TEST_F(PollChannelTest, ReadsOneWholeReport) {
  const std::uint8_t report[] = {4, 1, 2, 3};
  ASSERT_EQ(::write(peer, report, sizeof report), 4);
  ASSERT_EQ(::write(peer, report, 2), 2);
  std::uint8_t buffer[64];
  const IoResult r = channel->Read(buffer, sizeof buffer, 100);
  EXPECT_EQ(r.status, IoStatus::Ok);
  EXPECT_EQ(r.transferred, 4u);
  EXPECT_EQ(channel->Read(buffer, sizeof buffer, 100).transferred, 2u);
}

TEST_F(PollChannelTest, TimeoutGivesNothing) {
  std::uint8_t buffer[64];
  const auto start = Clock::now();
  const IoResult r = channel->Read(buffer, sizeof buffer, 30);
  EXPECT_EQ(r.status, IoStatus::TimedOut);
  EXPECT_EQ(r.transferred, 0u);
  EXPECT_GE(Clock::now() - start, milliseconds(30));
}

TEST_F(PollChannelTest, CancelFromAnotherThreadEndsAnEndlessRead) {
  auto reader = std::async(std::launch::async, [&] {
    std::uint8_t buffer[64];
    return channel->Read(buffer, sizeof buffer, kInfiniteTimeout).status;
  });
  std::this_thread::sleep_for(milliseconds(50));
  const auto cancelledAt = Clock::now();
  channel->Cancel();
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_LT(Clock::now() - cancelledAt, milliseconds(500));
  EXPECT_EQ(reader.get(), IoStatus::Cancelled);
  // And it stays cancelled: a later write returns at once too.
  const std::uint8_t report[] = {4};
  EXPECT_EQ(channel->Write(report, 1, 1000).status, IoStatus::Cancelled);
}

TEST_F(PollChannelTest, HangUpFailsTheRead) {
  ClosePeer();
  std::uint8_t buffer[64];
  EXPECT_EQ(channel->Read(buffer, sizeof buffer, 1000).status, IoStatus::Failed);
}

TEST_F(PollChannelTest, WritesAWholeReport) {
  const std::uint8_t report[] = {4, 9, 9};
  const IoResult r = channel->Write(report, sizeof report, 100);
  EXPECT_TRUE(r.Ok());
  std::uint8_t buffer[8];
  EXPECT_EQ(::read(peer, buffer, sizeof buffer), 3);
  EXPECT_EQ(buffer[1], 9);
}

// --------------------------------------------- ready, and then nothing there

// What a node does only in a race: poll() has said ready, and then the call
// finds nothing after all (EAGAIN). The first `misses` calls miss (kAlways:
// every one). A missed read loses a waiting report to a quicker reader when
// `rivalTakes`, else leaves it there (a node that says ready for nothing).
class RacingIo final : public DescriptorIo {
 public:
  static constexpr int kAlways = -1;
  RacingIo(int misses, bool rivalTakes) : misses_(misses), rivalTakes_(rivalTakes) {}

  ssize_t Read(int fd, std::uint8_t* buffer, std::size_t length) override {
    if (!Miss()) return ::read(fd, buffer, length);
    std::uint8_t report[64];
    if (rivalTakes_ && ::read(fd, report, sizeof report) > 0) ++taken_;
    errno = EAGAIN;
    return -1;
  }
  ssize_t Write(int fd, const std::uint8_t* buffer, std::size_t length) override {
    if (!Miss()) return ::write(fd, buffer, length);
    errno = EAGAIN;
    return -1;
  }

  int Missed() const { return missed_; }
  int Taken() const { return taken_; }

 private:
  bool Miss() {
    if (misses_ == 0) return false;
    if (misses_ > 0) --misses_;
    ++missed_;
    return true;
  }

  int misses_;
  bool rivalTakes_;
  std::atomic<int> missed_{0}, taken_{0};
};

TEST_F(PollChannelTest, AReportTakenByAnotherReaderIsNeitherDataNorAnError) {
  auto& io = raceWith(std::make_unique<RacingIo>(1, true));
  const std::uint8_t first[] = {4, 1, 1}, second[] = {4, 2, 2, 2};
  ASSERT_EQ(::write(peer, first, sizeof first), 3);
  ASSERT_EQ(::write(peer, second, sizeof second), 4);
  std::uint8_t buffer[64] = {};
  const IoResult r = channel->Read(buffer, sizeof buffer, 1000);
  ASSERT_EQ(io.Taken(), 1);
  EXPECT_EQ(r.status, IoStatus::Ok);
  EXPECT_EQ(r.transferred, 4u);
  EXPECT_EQ(buffer[1], 2);
}

TEST_F(PollChannelTest, AWriteThatFindsTheQueueFullAgainWaitsAndWritesTheWholeReport) {
  auto& io = raceWith(std::make_unique<RacingIo>(1, false));
  const std::uint8_t report[] = {4, 7, 7};
  const IoResult r = channel->Write(report, sizeof report, 1000);
  ASSERT_EQ(io.Missed(), 1);
  EXPECT_EQ(r.status, IoStatus::Ok);
  EXPECT_EQ(r.transferred, 3u);
  std::uint8_t buffer[8];
  EXPECT_EQ(::read(peer, buffer, sizeof buffer), 3);
  EXPECT_EQ(::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT), -1);  // once, not twice
}

// A node that keeps saying ready yet never has anything: the call must still
// time out rather than spin for ever. A hang is cut short with cancel().
TEST_F(PollChannelTest, ReadinessForNothingStillTimesOut) {
  auto& io = raceWith(std::make_unique<RacingIo>(RacingIo::kAlways, false));
  const std::uint8_t report[] = {4, 1};
  ASSERT_EQ(::write(peer, report, sizeof report), 2);  // stays there: poll() says ready every time
  for (const bool write : {false, true}) {
    auto call = std::async(std::launch::async, [&] {
      std::uint8_t buffer[64] = {4};
      return write ? channel->Write(buffer, 2, 50).status : channel->Read(buffer, sizeof buffer, 50).status;
    });
    const bool returned = call.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!returned) channel->Cancel();
    ASSERT_TRUE(returned) << (write ? "write" : "read") << " never timed out";
    EXPECT_EQ(call.get(), IoStatus::TimedOut) << (write ? "write" : "read");
  }
  EXPECT_GT(io.Missed(), 2);
}

// ------------------------------------------- waits disturbed again and again

// A handler that does nothing, installed without SA_RESTART (as a program's
// own handler may be), so that each signal interrupts the wait with EINTR.
class InterruptingSignal {
 public:
  static constexpr int kNumber = SIGUSR1;
  InterruptingSignal() {
    received_ = 0;
    struct sigaction action {};
    action.sa_handler = [](int) { received_.fetch_add(1, std::memory_order_relaxed); };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(kNumber, &action, &previous_);
  }
  ~InterruptingSignal() { ::sigaction(kNumber, &previous_, nullptr); }
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;
  int Received() const { return received_.load(); }

 private:
  static inline std::atomic<int> received_{0};
  struct sigaction previous_ {};
};

struct Disturbance {
  const char* name;
  bool write;    // a write onto a full queue, else a read with nothing coming
  bool signals;  // signals to the waiting thread, else reports a quicker reader takes
};

class PollChannelDisturbed : public PollChannelTest, public ::testing::WithParamInterface<Disturbance> {};

TEST_P(PollChannelDisturbed, TheWaitKeepsItsFirstDeadline) {
  const Disturbance& d = GetParam();
  const InterruptingSignal handler;
  RacingIo* rival = d.signals ? nullptr : &raceWith(std::make_unique<RacingIo>(RacingIo::kAlways, true));
  if (d.write) {
    ASSERT_NO_FATAL_FAILURE(FillTheQueue());
  }

  IoStatus status = IoStatus::Ok;
  const auto timeout = static_cast<int>(kDisturbedTimeout.count());
  const DisturbedCall run = RunDisturbed(
      [&] {
        std::uint8_t buffer[64] = {4};
        status = d.write ? channel->Write(buffer, sizeof buffer, timeout).status
                         : channel->Read(buffer, sizeof buffer, timeout).status;
      },
      [&](std::thread::native_handle_type caller) {
        const std::uint8_t report[] = {4, 1};
        if (d.signals) {
          ::pthread_kill(caller, InterruptingSignal::kNumber);
        } else {
          ASSERT_EQ(::write(peer, report, sizeof report), 2);
        }
      });

  EXPECT_EQ(status, IoStatus::TimedOut);
  EXPECT_GE(run.took, kDisturbedTimeout);
  EXPECT_LT(run.took, kKeptDeadline) << "the wait started over at each of " << run.disturbances
                                     << " disturbances";
  // The disturbances did reach the call.
  if (d.signals) {
    EXPECT_GT(handler.Received(), 0);
  } else {
    EXPECT_GT(rival->Taken(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(PollChannel, PollChannelDisturbed,
                         ::testing::Values(Disturbance{"SignalsDuringARead", false, true},
                                           Disturbance{"SignalsDuringAWrite", true, true},
                                           Disturbance{"ReportsTakenByAQuickerReader", false, false}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tolvaren
