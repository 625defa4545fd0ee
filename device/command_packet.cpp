/*
 * Builds fixed-size command reports and computes their checksum. Make fills the header and payload
 * of a zeroed report, then UpdateChecksum sums from the command byte onward; later edits to those
 * bytes need another UpdateChecksum call.
 */
#include "device/command_packet.h"

#include <algorithm>

namespace tolvaren {

std::uint16_t CommandChecksum(const Report& report) {
  unsigned sum = 0;
  // The checksum bytes lie before the start, so they never count themselves.
  for (std::size_t i = packet::Command; i < kReportSize; ++i) sum += report[i];
  return static_cast<std::uint16_t>(sum & 0xFFFFu);
}

CommandPacket CommandPacket::Make(DeviceCommand command, std::uint8_t length, std::uint16_t offset,
                                  std::span<const std::uint8_t> payload) {
  CommandPacket p;
  p.bytes[packet::ReportId] = kCommandReportId;
  p.bytes[packet::Command] = static_cast<std::uint8_t>(command);
  p.bytes[packet::Length] = length;
  // The offset goes low byte first: 300 is stored as 0x2C, 0x01.
  p.bytes[packet::OffsetLow] = static_cast<std::uint8_t>(offset & 0xFF);
  p.bytes[packet::OffsetHigh] = static_cast<std::uint8_t>(offset >> 8);
  const std::size_t n = std::min(payload.size(), kPayloadSize);
  // Bytes after a short payload stay zero.
  std::copy_n(payload.begin(), n, p.bytes.begin() + packet::Payload);
  p.UpdateChecksum();
  return p;
}

void CommandPacket::UpdateChecksum() {
  const std::uint16_t sum = CommandChecksum(bytes);
  bytes[packet::ChecksumLow] = static_cast<std::uint8_t>(sum & 0xFF);
  bytes[packet::ChecksumHigh] = static_cast<std::uint8_t>(sum >> 8);
}

std::uint16_t CommandPacket::Offset() const {
  return static_cast<std::uint16_t>(bytes[packet::OffsetLow] | (bytes[packet::OffsetHigh] << 8));
}

}  // namespace tolvaren
