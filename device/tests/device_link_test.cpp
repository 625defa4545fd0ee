// The exchange: attempts, timeouts, refusals and the LinkLock, against the
// simulated keyboard and its faults.
#include "device/device_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "device/tests/sim_fixture.h"

namespace tolvaren {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Gives the tests one ordinary command to send. Its reply is thrown away, so tests that care about
// the content call Exchange or the command set themselves.
class ExchangeTest : public SimulatedLinkTest {
 protected:
  DeviceResult ReadInfo() {
    Report reply;
    return link.Command(CommandPacket::Make(DeviceCommand::ReadDeviceInfo, 44, 0), reply);
  }
};

// The connected flag stops both ways out, the exchange and the send without reply, before anything
// is written. Callers see NoReply, the same result as from a silent keyboard.
TEST_F(ExchangeTest, NotConnectedSendsNothing) {
  link.SetConnected(false);
  EXPECT_EQ(ReadInfo(), result::NoReply);
  const Report boot = DeviceCommands::BootModePacket().bytes;
  EXPECT_EQ(link.SendWithoutReply(boot.data(), boot.size()), result::NoReply);
  EXPECT_EQ(keyboard->PacketCount(), 0u);
}

// One write and three retries, then the command gives up. The silence is set far longer than that,
// so the count comes from the link and not from the keyboard.
TEST_F(ExchangeTest, NoReplyAtAllGivesUpAfterFourIdenticalWrites) {
  keyboard->StaySilentFor(100);
  EXPECT_EQ(ReadInfo(), result::NoReply);
  const auto sent = Packets();
  ASSERT_EQ(sent.size(), 4u);
  for (const Report& p : sent) EXPECT_EQ(p, sent.front());
}

TEST_F(ExchangeTest, AnswerToTheThirdWriteSucceeds) {
  keyboard->StaySilentFor(2);
  std::size_t got = 0;
  const Report request = CommandPacket::Make(DeviceCommand::ReadDeviceInfo, 44, 0).bytes;
  Report reply{};
  EXPECT_EQ(link.Exchange(request.data(), request.size(), reply.data(), reply.size(), &got), result::Success);
  EXPECT_EQ(got, kReportSize);
  EXPECT_EQ(keyboard->PacketCount(), 3u);
  EXPECT_EQ(reply[packet::Payload + device_info::MacroCapacity], 0x40);
}

// Silence is retried but a stalled write is not. The upper time bound guards the same rule: a
// second attempt would take the total to at least twice the timeout.
TEST_F(ExchangeTest, WriteTimeoutFailsAfterOneWrite) {
  keyboard->SetWritesStall(true);
  const auto start = Clock::now();
  EXPECT_EQ(ReadInfo(), result::WriteFailed);
  const auto took = Clock::now() - start;
  EXPECT_EQ(keyboard->WriteAttempts(), 1u);
  EXPECT_GE(took, milliseconds(DeviceLink::kWriteTimeoutMs));
  EXPECT_LT(took, milliseconds(2 * DeviceLink::kWriteTimeoutMs));
}

struct StatusCase {
  std::uint8_t status;
  DeviceResult expected;
};

// GoogleTest finds this by the argument's type when it prints a parameter. The cast matters
// because a std::uint8_t would be streamed as a character, not as a number.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << "status " << int{c.status}; }

class StatusTest : public ExchangeTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, StatusByteDecidesTheResult) {
  keyboard->AnswerWithStatus(1, GetParam().status);
  EXPECT_EQ(ReadInfo(), GetParam().expected);
  EXPECT_EQ(keyboard->PacketCount(), 1u);  // a refusal is an answer: no retry
}

// Of the four values tried only 0xFF and 0xFE are refusals; 0x01 counts as Success just like 0x00,
// so testing the status for non-zero would be wrong.
INSTANTIATE_TEST_SUITE_P(Replies, StatusTest,
                         ::testing::Values(StatusCase{0xFF, result::RefusedFF}, StatusCase{0xFE, result::RefusedFE},
                                           StatusCase{0x00, result::Success}, StatusCase{0x01, result::Success}));

TEST_F(ExchangeTest, AShortReportIsNotAReply) {
  keyboard->AnswerShort(1, 2);
  Report reply{};
  const Report request = CommandPacket::Make(DeviceCommand::ReadDeviceInfo, 44, 0).bytes;
  std::size_t got = 0;
  EXPECT_EQ(link.Exchange(request.data(), request.size(), reply.data(), reply.size(), &got), result::Success);
  EXPECT_EQ(got, kReportSize);
  EXPECT_EQ(keyboard->PacketCount(), 2u);  // the short one did not count; the request went again
  EXPECT_EQ(reply[packet::Payload + device_info::MacroCapacity], sim::SimulatedKeyboard::kDefaultMacroUnits);
}

// The late reply arrives after the next request has been written, so emptying the queue before the
// write can't catch it. Taken for an answer, it would shift the replies by one, each command
// getting the one meant for its predecessor.
TEST_F(ExchangeTest, AReplyThatComesAfterTheCommandGaveUpIsNotTakenForTheNextOne) {
  std::vector<std::uint8_t> params(kProfileParamsSize);
  for (std::size_t i = 0; i < params.size(); ++i) params[i] = static_cast<std::uint8_t>(0x80 + i);
  keyboard->SetArea(sim::MemoryArea::ProfileParams, params);
  // The info request goes out four times; the fourth is answered only when
  // the next request arrives.
  keyboard->StaySilentFor(3);
  keyboard->AnswerLate(4);
  DeviceInfoBlock info{};
  EXPECT_EQ(commands.ReadDeviceInfo(info), result::NoReply);

  // Three reads in a row, since such a shift would last beyond the first. The expected first bytes
  // are all different: 0x80, 0xAA and 0xD4.
  for (const std::uint16_t offset : {0, 42, 84}) {
    std::array<std::uint8_t, kPayloadSize> out{};
    ASSERT_EQ(commands.ReadParams(out.data(), kPayloadSize, offset), result::Success) << offset;
    EXPECT_EQ(out[0], params[offset]) << offset;
  }
}

TEST_F(ExchangeTest, RepliesLeftOverFromEarlierAreDroppedBeforeTheRequest) {
  // A reply nobody read (as after a reader that gave up) waits in the queue.
  HidDevice other(backend);
  ASSERT_EQ(OpenKeyboardInterface(other, kCommandInterface), FindResult::Opened);
  const Report test = CommandPacket::Make(DeviceCommand::Test, 0, 0).bytes;
  ASSERT_TRUE(other.Write(test.data(), test.size(), nullptr, 1000));
  DeviceInfoBlock info{};
  EXPECT_EQ(commands.ReadDeviceInfo(info), result::Success);
  EXPECT_EQ(info[device_info::MacroCapacity], sim::SimulatedKeyboard::kDefaultMacroUnits);
  // The Test packet and one info request: the old reply was dropped without costing a retry.
  EXPECT_EQ(keyboard->PacketCount(), 2u);
}

// A short write is final, like a stalled one. The attempt is counted, but the keyboard does not
// record a packet.
TEST_F(ExchangeTest, AWriteThatGoesOutShortFails) {
  keyboard->SetWritesShort(true);
  EXPECT_EQ(ReadInfo(), result::WriteFailed);
  EXPECT_EQ(keyboard->WriteAttempts(), 1u);
  EXPECT_EQ(keyboard->PacketCount(), 0u);
}

// The exchange's own result comes first: after WriteFailed the status byte isn't consulted, even
// when it holds 0xFF. Only a successful exchange lets the status decide.
TEST_F(ExchangeTest, RefusalIgnoresWhatTheReplyHolds) {
  Report reply{};
  reply[packet::Status] = 0xFF;
  reply[packet::Payload] = 0x55;
  EXPECT_EQ(CommandResult(result::Success, reply), result::RefusedFF);
  EXPECT_EQ(CommandResult(result::WriteFailed, reply), result::WriteFailed);
}

// Four bytes are handed in and a full 64-byte report goes out. Zero padding leaves the checksum
// valid, because it adds nothing to the sum.
TEST_F(ExchangeTest, ShortRequestIsPaddedWithZeros) {
  const std::uint8_t request[] = {0x04, 0x0D, 0x00, 0x0D};  // Test, checksum 13
  Report reply{};
  EXPECT_EQ(link.Exchange(request, sizeof request, reply.data(), reply.size()), result::Success);
  Report expected{};
  std::copy(std::begin(request), std::end(request), expected.begin());
  EXPECT_EQ(Packets().at(0), expected);
}

TEST_F(ExchangeTest, ConcurrentExchangesEachGetTheirOwnReply) {
  std::vector<std::uint8_t> params(kProfileParamsSize);
  for (std::size_t i = 0; i < params.size(); ++i) params[i] = static_cast<std::uint8_t>(i);
  keyboard->SetArea(sim::MemoryArea::ProfileParams, params);

  // Values equal their offsets, so one thread expects 0 and 7 and the other 84 and 91; a swapped
  // reply shows at once. Each thread counts into its own variable, which needs no lock.
  const auto worker = [&](std::uint16_t offset, int& mismatches) {
    for (int i = 0; i < 200; ++i) {
      std::array<std::uint8_t, kPayloadSize> out{};
      if (commands.ReadParams(out.data(), 8, offset) != result::Success || out[0] != params[offset] ||
          out[7] != params[offset + 7u])
        ++mismatches;
    }
  };
  int badA = 0, badB = 0;
  std::thread a(worker, std::uint16_t{0}, std::ref(badA));
  std::thread b(worker, std::uint16_t{84}, std::ref(badB));
  a.join();
  b.join();
  EXPECT_EQ(badA, 0);
  EXPECT_EQ(badB, 0);
  // Exactly 2 * 200 packets, so no exchange lost its reply to the other thread and had to repeat.
  EXPECT_EQ(keyboard->PacketCount(), 400u);
}

// Whoever holds the LinkLock keeps other threads' exchanges from starting, so not even the request
// goes out.
TEST_F(ExchangeTest, ExchangeWaitsForTheLinkLock) {
  std::unique_lock held(link.LinkLock());
  std::atomic<bool> done{false};
  std::thread t([&] {
    ReadInfo();
    done = true;
  });
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_FALSE(done);
  EXPECT_EQ(keyboard->PacketCount(), 0u);
  // Must come before the join: the thread is waiting for this lock, and joining first would never
  // return.
  held.unlock();
  t.join();
  EXPECT_EQ(keyboard->PacketCount(), 1u);
}

}  // namespace
}  // namespace tolvaren
