// The command set and its conversations, read off the packets the simulated
// keyboard received.
#include "device/device_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>

#include "device/device_conversations.h"
#include "device/tests/sim_fixture.h"

namespace tolvaren {
namespace {

using Clock = std::chrono::steady_clock;

// Adds to the simulated link the two views these tests check most, the offset and the command code
// of each received packet, plus a recognisable key map page. The tests compare packets as the
// keyboard got them, so a wrong split or address shows even where the call returns Success.
class CommandsTest : public SimulatedLinkTest {
 protected:
  // The offset travels low byte first: 0xF4 in byte 5 and 0x02 in byte 6 give 0x02F4, which is
  // 756.
  static std::uint16_t OffsetOf(const Report& p) { return static_cast<std::uint16_t>(p[5] | (p[6] << 8)); }
  // Codes in order of arrival, one per packet, so a retry or an extra step would show up as an
  // additional entry.
  std::vector<std::uint8_t> CommandCodes() const {
    std::vector<std::uint8_t> codes;
    for (const Report& p : Packets()) codes.push_back(p[packet::Command]);
    return codes;
  }
  // Bytes step by 7 and wrap at 256. As 7 is odd, no value recurs within 256 bytes, so pieces
  // written to the wrong place don't match by accident. Different seeds give different pages.
  static KeyMapPage Pattern(std::uint8_t seed) {
    KeyMapPage page{};
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return page;
  }
};

// A page is 378 bytes, so page 2 starts at 2 * 378 = 756. Six pieces of 56 carry 336 bytes and the
// seventh carries the remaining 42.
TEST_F(CommandsTest, ReadKeyMapOfPageTwoTakesSevenPieces) {
  std::vector<std::uint8_t> maps(kKeyMapAreaSize);
  // The values wrap at 256, yet the pages still differ: page 0 starts with 0, page 1 with 122 and
  // page 2 with 244. Reading the wrong page would therefore fail the comparison at the end.
  std::iota(maps.begin(), maps.end(), std::uint8_t{0});
  keyboard->SetArea(sim::MemoryArea::KeyMaps, maps);

  KeyMapPage page{};
  ASSERT_EQ(commands.ReadKeyMap(page, 2), result::Success);
  const auto sent = Packets();
  ASSERT_EQ(sent.size(), 7u);
  const std::uint16_t offsets[] = {756, 812, 868, 924, 980, 1036, 1092};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(sent[i][packet::Command], 7);
    EXPECT_EQ(OffsetOf(sent[i]), offsets[i]);
    EXPECT_EQ(sent[i][packet::Length], i < 6 ? 56 : 42);
  }
  EXPECT_EQ(sent[0][5], 0xF4);
  EXPECT_EQ(sent[0][6], 0x02);
  EXPECT_TRUE(std::equal(page.begin(), page.end(), maps.begin() + 2 * kKeyMapPageSize));
}

// Pages run from 0 to 2. The check has to come before the first exchange, because a refused page
// must leave no packet behind, for reads and writes alike.
TEST_F(CommandsTest, PageAboveTwoIsRefusedWithoutSending) {
  KeyMapPage page{};
  EXPECT_EQ(commands.ReadKeyMap(page, 3), result::PageOutOfRange);
  EXPECT_EQ(commands.WriteKeyMap(page, 3), result::PageOutOfRange);
  EXPECT_EQ(keyboard->PacketCount(), 0u);
}

TEST_F(CommandsTest, MacroAreaTransfersInPiecesOfFiftySix) {
  // Zero bytes need no packet, and the null pointer that comes with them is accepted.
  EXPECT_EQ(commands.WriteMacroArea(nullptr, 0), result::Success);
  EXPECT_EQ(keyboard->PacketCount(), 0u);

  // 57 is the smallest size that needs a second piece: 56 bytes at offset 0, then one byte at
  // offset 56. Since the values count from 1, that last byte is 57.
  std::vector<std::uint8_t> bytes(57);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  ASSERT_EQ(commands.WriteMacroArea(bytes.data(), bytes.size()), result::Success);
  const auto sent = Packets();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0][packet::Length], 56);
  EXPECT_EQ(OffsetOf(sent[0]), 0);
  EXPECT_EQ(sent[1][packet::Length], 1);
  EXPECT_EQ(OffsetOf(sent[1]), 56);
  EXPECT_EQ(sent[1][packet::Payload], 57);

  std::vector<std::uint8_t> back(57);
  ASSERT_EQ(commands.ReadMacroArea(back.data(), back.size()), result::Success);
  EXPECT_EQ(back, bytes);
}

// A page write stops at the first refused piece: the other three of the seven are not sent. It
// isn't undone either, so the keyboard is left with a page that is part new and part old, and a
// caller must treat the page as unknown after a failure.
TEST_F(CommandsTest, RefusedFourthPieceEndsAPageWrite) {
  const KeyMapPage page = Pattern(3);
  // Packet 4 is also piece 4, because WriteKeyMap sends no BeginTransfer of its own. That piece
  // covers bytes 168 to 223 of the page.
  keyboard->AnswerWithStatus(4, 0xFF);
  EXPECT_EQ(commands.WriteKeyMap(page, 1), result::RefusedFF);
  EXPECT_EQ(keyboard->PacketCount(), 4u);
  const auto maps = keyboard->Area(sim::MemoryArea::KeyMaps);
  const auto pageStart = maps.begin() + kKeyMapPageSize;
  EXPECT_TRUE(std::equal(page.begin(), page.begin() + 168, pageStart));       // three pieces stay
  EXPECT_FALSE(std::equal(page.begin() + 168, page.begin() + 224, pageStart + 168));  // the fourth did not land
}

TEST_F(CommandsTest, EndTransferWaitsTenMillisecondsAfterFraming) {
  // Taken before the call, so the span up to reception includes the whole wait. If the delay came
  // after the send instead, the packet would arrive almost at once and the lower bound would fail.
  const auto framedNoSoonerThan = Clock::now();
  ASSERT_EQ(commands.EndTransfer(), result::Success);
  const auto log = keyboard->ReceivedPackets();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].bytes[packet::Command], 2);
  EXPECT_GE(log[0].received - framedNoSoonerThan, std::chrono::milliseconds(DeviceCommands::kSettleDelayMs));
}

// This packet doesn't follow the usual framing: checksum bytes 1 and 2 stay zero, although the
// bytes from 3 on add up to 0xEE + 0xEE = 0x1DC. Building it with CommandPacket::Make would fill
// them in and change the packet.
TEST_F(CommandsTest, EnterBootModeSendsItsExactBytesAndReadsNothing) {
  EXPECT_EQ(commands.EnterBootMode(), result::Success);
  Report expected{};
  expected[0] = 0x04;
  expected[3] = 0xEE;
  expected[4] = 0xEE;
  ASSERT_EQ(Packets().size(), 1u);
  EXPECT_EQ(Packets()[0], expected);
  EXPECT_TRUE(keyboard->BootModeRequested());
}

// Each profile's colours take 512 bytes and each key three, so key 18 of profile 2 lies at 2 * 512
// + 18 * 3 = 1078, or 0x0436.
TEST_F(CommandsTest, WriteKeyColorsAddressesProfileAndKey) {
  const std::uint8_t rgb[] = {0x0A, 0x14, 0x1E};
  ASSERT_EQ(commands.WriteKeyColors(rgb, 3, 18, 2), result::Success);
  const Report sent = Packets().at(0);
  EXPECT_EQ(OffsetOf(sent), 1078);
  EXPECT_EQ(sent[5], 0x36);
  EXPECT_EQ(sent[6], 0x04);
  const auto colors = keyboard->Area(sim::MemoryArea::KeyColors);
  EXPECT_EQ(colors[1078], 0x0A);
  EXPECT_EQ(colors[1080], 0x1E);

  std::array<std::uint8_t, kPayloadSize> back{};
  ASSERT_EQ(commands.ReadKeyColors(back.data(), 3, 18, 2), result::Success);
  EXPECT_EQ(back[0], 0x0A);
  EXPECT_EQ(back[2], 0x1E);
}

// Capacity is stored in units of 128 bytes, so 0x40 units make 8192 bytes. The offered modes have
// a gap, 1 to 18 and then 20, so code must not take the number of modes for the highest mode.
TEST_F(CommandsTest, DeviceInfoOffersTheModesAndCapacity) {
  DeviceInfoBlock info{};
  ASSERT_EQ(commands.ReadDeviceInfo(info), result::Success);
  EXPECT_EQ(info[device_info::ActiveProfile], 0);
  EXPECT_EQ(MacroCapacityBytes(info), 0x40u * 128);
  std::vector<std::uint8_t> modes(18);
  std::iota(modes.begin(), modes.end(), std::uint8_t{1});
  modes.push_back(20);
  EXPECT_EQ(OfferedLightingModes(info), modes);
}

TEST_F(CommandsTest, KeyboardRefusesBadChecksumAndAddressesPastAnArea) {
  CommandPacket bad = CommandPacket::Make(DeviceCommand::ReadDeviceInfo, 44, 0);
  // Flipping the lowest bit turns the right sum, 3 + 44 = 0x2F, into 0x2E, while the rest of the
  // packet stays valid.
  bad.bytes[packet::ChecksumLow] ^= 1;
  Report reply;
  EXPECT_EQ(link.Command(bad, reply), result::RefusedFF);

  std::array<std::uint8_t, kPayloadSize> out{};
  EXPECT_EQ(commands.ReadParams(out.data(), 56, kProfileParamsSize), result::RefusedFF);
  // Two bytes starting at the area's last byte: the first would fit and the second would not, and
  // the write is refused. Unlike a read that begins inside the area, it gets no leniency for
  // running over the end.
  const std::uint8_t one[] = {1, 2};
  EXPECT_EQ(commands.WriteParams(one, 2, kProfileParamsSize - 1), result::RefusedFF);
  // The last lighting record is read 56 bytes long; the keyboard pads it.
  EXPECT_EQ(commands.ReadParams(out.data(), 56, 84), result::Success);
}

// ------------------------------------------------------------ conversations

TEST_F(CommandsTest, ReloadDeviceStateReadsInfoThenTheThreeRecords) {
  std::vector<std::uint8_t> params(kProfileParamsSize);
  // Counting from 100 makes the records start with 100, 142 and 184, so a record stored under the
  // wrong profile is noticed.
  std::iota(params.begin(), params.end(), std::uint8_t{100});
  keyboard->SetArea(sim::MemoryArea::ProfileParams, params);

  DeviceState state;
  ASSERT_EQ(ReloadDeviceState(commands, state), result::Success);
  // The info block is read before BeginTransfer; only the three record reads stand between
  // BeginTransfer (1) and EndTransfer (2).
  EXPECT_EQ(CommandCodes(), (std::vector<std::uint8_t>{3, 1, 5, 5, 5, 2}));
  const auto sent = Packets();
  EXPECT_EQ(OffsetOf(sent[3]), 42);
  EXPECT_EQ(OffsetOf(sent[4]), 84);
  for (std::size_t p = 0; p < 3; ++p) {
    EXPECT_TRUE(state.lightingRead[p]);
    EXPECT_TRUE(std::equal(state.lighting[p].begin(), state.lighting[p].end(), params.begin() + p * 42));
  }
}

// The info read is the first step and comes before BeginTransfer, so giving up here leaves no
// transfer open and no EndTransfer is due.
TEST_F(CommandsTest, ReloadIsAbandonedWhenDeviceInfoFails) {
  keyboard->AnswerWithStatus(1, 0xFE);
  DeviceState state;
  EXPECT_EQ(ReloadDeviceState(commands, state), result::RefusedFE);
  EXPECT_EQ(keyboard->PacketCount(), 1u);
}

// Unlike the pieces of one key map write, the steps of this conversation carry on after a refusal,
// so EndTransfer still closes what BeginTransfer opened. The caller gets the refusal, not the
// Success of the later steps.
TEST_F(CommandsTest, EveryStepAndEndTransferGoOutAfterAFailure) {
  std::vector<std::uint8_t> field(60, 0x11);  // two WriteParams: 56 + 4
  keyboard->AnswerWithStatus(2, 0xFF);        // the first WriteParams
  EXPECT_EQ(WriteParameter(commands, 20, field), result::RefusedFF);
  EXPECT_EQ(CommandCodes(), (std::vector<std::uint8_t>{1, 6, 6, 2}));
  // The second piece keeps its planned address, 20 + 56 = 76, although the first was refused.
  EXPECT_EQ(OffsetOf(Packets()[2]), 76);
}

// Pieces are 54 bytes, not 56, which is 18 whole keys of three bytes, so no key is split between
// packets. Eight of them fill 432 bytes from offset 512, the start of profile 1. Ten packets in
// all, with BeginTransfer and EndTransfer around the writes.
TEST_F(CommandsTest, UploadKeyColorsSendsEightWritesWithTheTailBlack) {
  std::array<std::uint8_t, kKeyPositions * 3> colors{};
  colors.fill(0x7F);
  ASSERT_EQ(UploadKeyColors(commands, 1, colors), result::Success);
  const auto sent = Packets();
  ASSERT_EQ(sent.size(), 10u);
  const std::uint16_t offsets[] = {512, 566, 620, 674, 728, 782, 836, 890};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(sent[i + 1][packet::Command], 17);
    EXPECT_EQ(sent[i + 1][packet::Length], 54);
    EXPECT_EQ(OffsetOf(sent[i + 1]), offsets[i]);
  }
  // Index 8 is the eighth write, since BeginTransfer has index 0. It covers bytes 378 to 431 of
  // the profile, past the colours given, and goes out as zeros rather than being left out.
  const Report& last = sent[8];
  EXPECT_TRUE(std::all_of(last.begin() + packet::Payload, last.begin() + packet::Payload + 54,
                          [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(sent[7][packet::Payload], 0x7F);
}

TEST_F(CommandsTest, SendConfigurationWritesMacrosThenPages) {
  const std::vector<std::uint8_t> macros(100, 0x33);
  const KeyMapPage page1 = Pattern(9);
  // The entry holds a pointer to the page, so page1 has to outlive the call.
  const PageToWrite pages[] = {{1, &page1}};
  ASSERT_EQ(SendConfiguration(commands, macros, pages), result::Success);
  // One transfer encloses everything: 100 macro bytes in two pieces (56 + 44), then seven pieces
  // for the page.
  EXPECT_EQ(CommandCodes(), (std::vector<std::uint8_t>{1, 10, 10, 8, 8, 8, 8, 8, 8, 8, 2}));
  const auto maps = keyboard->Area(sim::MemoryArea::KeyMaps);
  EXPECT_TRUE(std::equal(page1.begin(), page1.end(), maps.begin() + kKeyMapPageSize));
}

// The profile is changed by reading the info block, altering one byte and writing the block back,
// with no BeginTransfer or EndTransfer around it. Writing a block that had not been read first
// would overwrite the other fields.
TEST_F(CommandsTest, ActiveProfileIsByteTenOfTheInfoBlock) {
  ASSERT_EQ(SetActiveProfile(commands, 2), result::Success);
  EXPECT_EQ(CommandCodes(), (std::vector<std::uint8_t>{3, 4}));
  const DeviceInfoBlock info = keyboard->DeviceInfo();
  EXPECT_EQ(info[device_info::ActiveProfile], 2);
  EXPECT_EQ(info[0], 0x51);  // the rest is written back unchanged
  EXPECT_EQ(info[device_info::MacroCapacity], 0x40);
  // Starts at a value no profile has, so an output that was left untouched can't pass for a
  // result.
  int profile = -1;
  ASSERT_EQ(ReadActiveProfile(commands, profile), result::Success);
  EXPECT_EQ(profile, 2);
}

// Matrix and info each carry a result of their own, so a caller has to check the one belonging to
// the data it uses.
TEST_F(CommandsTest, ConnectionReadsTheMatrixAndTheInfo) {
  KeyMapPage matrix = Pattern(1);
  keyboard->SetDefaultMatrix(matrix);
  const ConnectionReads reads = ReadOnConnection(commands);
  EXPECT_EQ(reads.matrixResult, result::Success);
  EXPECT_EQ(reads.defaultMatrix, matrix);
  EXPECT_EQ(reads.infoResult, result::Success);
  EXPECT_EQ(MacroCapacityBytes(reads.info), 0x40u * 128);
}

TEST_F(CommandsTest, ReadKeyboardConfigFollowsTheMacroHeader) {
  std::vector<std::uint8_t> area(200, 0x5A);
  area[0] = 0xAA;
  area[1] = 0x55;
  area[2] = 150;  // where this test's header keeps the length
  keyboard->SetArea(sim::MemoryArea::Macro, area);
  KeyboardConfigDump dump;
  // The caller supplies the rule that finds the length in the header; here it is simply byte 2.
  ASSERT_EQ(ReadKeyboardConfig(commands, dump, [](auto header) { return std::size_t{header[2]}; }),
            result::Success);
  EXPECT_EQ(dump.macroArea.size(), 150u);
  EXPECT_EQ(dump.macroArea[149], 0x5A);
  const auto codes = CommandCodes();
  EXPECT_EQ(codes.front(), 3);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 3), 1);
  // Three pages of seven pieces each. The 150 macro bytes take three reads more, 56 + 56 + 38.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 7), 21);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 9), 3);  // the first piece holds the header
}

// With the profile passed in, the info read is dropped: 21 key map reads and a single packet
// besides them remain.
TEST_F(CommandsTest, ReadKeyboardConfigAsksNotForAnActiveProfileItWasGiven) {
  KeyboardConfigDump dump;
  ASSERT_EQ(ReadKeyboardConfig(commands, dump, {}, 2), result::Success);
  EXPECT_EQ(dump.activeProfile, 2);
  const auto codes = CommandCodes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 3), 0);
  EXPECT_EQ(codes.size(), 21u + 1u);
}

// The macro area's reads: (offset, length) of each ReadMacroArea, by the
// length the header states.
struct MacroReadCase {
  const char* name;
  // When false, the first header byte is stored as 0x00 instead of 0xAA, and the stated length
  // must not be relied on.
  bool validHeader;
  std::uint8_t statedLength;
  // Bytes expected back, which can be fewer than were read: the first read asks for 56 even when
  // only 16 or 36 are kept.
  std::size_t areaSize;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> reads;
};

class MacroAreaReads : public CommandsTest, public ::testing::WithParamInterface<MacroReadCase> {};

TEST_P(MacroAreaReads, OneReadServesTheHeaderAndWhatFollowsIt) {
  const MacroReadCase& c = GetParam();
  std::vector<std::uint8_t> stored(256);
  // Each of the 256 positions gets its own value, so a piece put at the wrong place is caught. The
  // first three are then overwritten with the header.
  for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(i);
  stored[0] = c.validHeader ? 0xAA : 0x00;
  stored[1] = 0x55;
  stored[2] = c.statedLength;
  keyboard->SetArea(sim::MemoryArea::Macro, stored);

  std::vector<std::uint8_t> area;
  ASSERT_EQ(ReadWholeMacroArea(commands, area, [](auto header) { return std::size_t{header[2]}; }),
            result::Success);
  ASSERT_EQ(area.size(), c.areaSize);
  EXPECT_TRUE(std::equal(area.begin(), area.end(), stored.begin()));
  std::vector<std::pair<std::uint16_t, std::uint8_t>> reads;
  for (const Report& p : Packets()) reads.emplace_back(OffsetOf(p), p[packet::Length]);
  EXPECT_EQ(reads, c.reads);
}

// The cases sit around the 56-byte piece. Without a valid header 16 bytes come back; 36 is cut
// from the first read; 56 fills it exactly and must not cause an empty second read; 150 continues
// at 56 and 112, with 38 bytes in the last piece.
INSTANTIATE_TEST_SUITE_P(
    Commands, MacroAreaReads,
    ::testing::Values(MacroReadCase{"NoMacros", false, 0, 16, {{0, 56}}},
                      MacroReadCase{"ShortArea", true, 36, 36, {{0, 56}}},
                      MacroReadCase{"OnePiece", true, 56, 56, {{0, 56}}},
                      MacroReadCase{"ThreePieces", true, 150, 150, {{0, 56}, {56, 56}, {112, 38}}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tolvaren
