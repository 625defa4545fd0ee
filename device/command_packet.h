#pragma once
// The 64-byte output report that carries one keyboard command, and the
// reply read back for it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tolvaren {

inline constexpr std::size_t kReportSize = 64;
inline constexpr std::size_t kPayloadSize = 56;
inline constexpr std::uint8_t kCommandReportId = 4;

using Report = std::array<std::uint8_t, kReportSize>;

enum class DeviceCommand : std::uint8_t {
  BeginTransfer = 1,
  EndTransfer = 2,
  ReadDeviceInfo = 3,
  WriteDeviceInfo = 4,
  ReadParams = 5,
  WriteParams = 6,
  ReadKeyMap = 7,
  WriteKeyMap = 8,
  ReadMacroArea = 9,
  WriteMacroArea = 10,
  Command11 = 11,
  Command12 = 12,
  Test = 13,
  Command14 = 14,
  ReadDefaultMatrix = 15,
  ReadKeyColors = 16,
  WriteKeyColors = 17,
  EnterBootMode = 0xEE,
};

// Byte positions inside a command report and its reply.
namespace packet {
inline constexpr std::size_t ReportId = 0;
inline constexpr std::size_t ChecksumLow = 1;
inline constexpr std::size_t ChecksumHigh = 2;
inline constexpr std::size_t Command = 3;
inline constexpr std::size_t Length = 4;
inline constexpr std::size_t OffsetLow = 5;
inline constexpr std::size_t OffsetHigh = 6;
inline constexpr std::size_t Status = 7;  // in a reply; always 0 in a request
inline constexpr std::size_t Payload = 8;
}  // namespace packet

// 16-bit sum of bytes 3..63, each unsigned, modulo 65536.
std::uint16_t CommandChecksum(const Report& report);

struct CommandPacket {
  Report bytes{};

  // Frames a command: report id, code, length, offset, payload (at most 56
  // bytes; more is cut) and the checksum, computed last.
  static CommandPacket Make(DeviceCommand command, std::uint8_t length, std::uint16_t offset,
                            std::span<const std::uint8_t> payload = {});

  void UpdateChecksum();
  std::uint16_t Offset() const;
  DeviceCommand Command() const { return static_cast<DeviceCommand>(bytes[packet::Command]); }
};

}  // namespace tolvaren
