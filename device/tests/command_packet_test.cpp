#include "device/command_packet.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvaren {
namespace {

std::vector<std::uint8_t> Head(const CommandPacket& p, std::size_t n) {
  return {p.bytes.begin(), p.bytes.begin() + static_cast<std::ptrdiff_t>(n)};
}

TEST(CommandPacket, FramesTheWorkedExamples) {
  EXPECT_EQ(Head(CommandPacket::Make(DeviceCommand::BeginTransfer, 0, 0), 8),
            (std::vector<std::uint8_t>{0x04, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Head(CommandPacket::Make(DeviceCommand::ReadDeviceInfo, 44, 0), 8),
            (std::vector<std::uint8_t>{0x04, 0x2F, 0x00, 0x03, 0x2C, 0x00, 0x00, 0x00}));
}

TEST(CommandPacket, PlacesOffsetAndPayload) {
  const std::uint8_t payload[] = {0xAA, 0xBB, 0xCC};
  const CommandPacket p = CommandPacket::Make(DeviceCommand::WriteParams, 3, 0x0254, payload);
  EXPECT_EQ(p.bytes[5], 0x54);
  EXPECT_EQ(p.bytes[6], 0x02);
  EXPECT_EQ(p.bytes[7], 0x00);
  EXPECT_EQ(p.bytes[8], 0xAA);
  EXPECT_EQ(p.bytes[10], 0xCC);
  EXPECT_EQ(p.bytes[11], 0x00);
  EXPECT_EQ(p.Offset(), 0x0254);
  // 6 + 3 + 0x54 + 0x02 + 0xAA + 0xBB + 0xCC
  EXPECT_EQ(CommandChecksum(p.bytes), 6 + 3 + 0x54 + 0x02 + 0xAA + 0xBB + 0xCC);
}

TEST(CommandPacket, PayloadIsCutAtFiftySixBytes) {
  std::vector<std::uint8_t> payload(kPayloadSize + 8, 0xFF);
  const CommandPacket p = CommandPacket::Make(DeviceCommand::WriteMacroArea, 0xFF, 0xFFFF, payload);
  // Bytes 3..63: 0x0A, 0xFF, 0xFF, 0xFF, 0x00 and 56 × 0xFF.
  EXPECT_EQ(CommandChecksum(p.bytes), 0x0A + 59 * 255);
}

TEST(CommandPacket, HeaviestPacketChecksum) {
  // 61 bytes of 0xFF sum to 15555 (0x3CC3): the sum of a 64-byte report can
  // never pass 65535, so the modulo never changes a checksum.
  Report all{};
  all.fill(0xFF);
  EXPECT_EQ(CommandChecksum(all), 0x3CC3);
}

}  // namespace
}  // namespace tolvaren
