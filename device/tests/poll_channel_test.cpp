// The hidraw backend's wait loop, on a socket pair that keeps report
// boundaries as a hidraw node does.
#include "device/poll_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

namespace tolvaren {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class PollChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    channel = std::make_unique<PollChannel>(fds[0]);
    peer = fds[1];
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

}  // namespace
}  // namespace tolvaren
