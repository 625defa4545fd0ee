#include "device/device_commands.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tolvaren {

std::vector<std::uint8_t> OfferedLightingModes(const DeviceInfoBlock& info) {
  std::vector<std::uint8_t> modes;
  // Zero entries are skipped and do not end the list: 3, 0, 5 gives 3, 5.
  for (std::size_t i = 0; i < device_info::ModesCount; ++i)
    if (const std::uint8_t m = info[device_info::ModesBegin + i]; m != 0) modes.push_back(m);
  return modes;
}

std::size_t MacroCapacityBytes(const DeviceInfoBlock& info) {
  return std::size_t{info[device_info::MacroCapacity]} * kMacroUnitSize;
}

DeviceResult DeviceCommands::Exchange(const CommandPacket& packet, Report& reply) {
  const auto command = static_cast<DeviceCommand>(packet.bytes[packet::Command]);
  const bool closing = command == DeviceCommand::EndTransfer && inTransfer_;
  int attempts = DeviceLink::kMaxAttempts;
  if (observer_ && !observer_->BeforeExchange()) {
    if (!closing) {
      reply.fill(0);
      return result::Cancelled;
    }
    // Cut short: the keyboard is told the transfer is over, but not waited for long.
    attempts = 1;
  }
  if (command == DeviceCommand::BeginTransfer) inTransfer_ = true;
  if (command == DeviceCommand::EndTransfer) inTransfer_ = false;
  const DeviceResult r = link_.Command(packet, reply, attempts);
  if (observer_) observer_->AfterExchange(r);
  return r;
}

DeviceResult DeviceCommands::Simple(DeviceCommand command) {
  Report reply;
  return Exchange(CommandPacket::Make(command, 0, 0), reply);
}

DeviceResult DeviceCommands::Settled(DeviceCommand command) {
  // The keyboard needs a moment after the last transfer before it takes this one.
  const CommandPacket p = CommandPacket::Make(command, 0, 0);
  // The wait blocks the calling thread and comes before the observer is asked, so a cancellation
  // takes effect only after it.
  std::this_thread::sleep_for(std::chrono::milliseconds(kSettleDelayMs));
  Report reply;
  return Exchange(p, reply);
}

DeviceResult DeviceCommands::BeginTransfer() { return Simple(DeviceCommand::BeginTransfer); }
DeviceResult DeviceCommands::EndTransfer() { return Settled(DeviceCommand::EndTransfer); }
DeviceResult DeviceCommands::Test() { return Simple(DeviceCommand::Test); }
DeviceResult DeviceCommands::Command11() { return Settled(DeviceCommand::Command11); }
DeviceResult DeviceCommands::Command12() { return Settled(DeviceCommand::Command12); }
DeviceResult DeviceCommands::Command14() { return Simple(DeviceCommand::Command14); }

// The length is what the keyboard is asked for, while copy is how many payload bytes go to out, at
// most 56. On failure out is left untouched.
DeviceResult DeviceCommands::ReadInto(DeviceCommand command, std::uint8_t length, std::uint16_t offset,
                                      std::uint8_t* out, std::size_t copy) {
  Report reply;
  const DeviceResult r = Exchange(CommandPacket::Make(command, length, offset), reply);
  if (r != result::Success) return r;
  std::copy_n(reply.begin() + packet::Payload, std::min(copy, kPayloadSize), out);
  return r;
}

DeviceResult DeviceCommands::WriteFrom(DeviceCommand command, std::uint8_t length, std::uint16_t offset,
                                       const std::uint8_t* bytes) {
  Report reply;
  // Caps the span at one payload, so bytes must hold at least the smaller of length and 56.
  const std::size_t n = std::min<std::size_t>(length, kPayloadSize);
  return Exchange(CommandPacket::Make(command, length, offset, {bytes, n}), reply);
}

DeviceResult DeviceCommands::ReadDeviceInfo(DeviceInfoBlock& out) {
  return ReadInto(DeviceCommand::ReadDeviceInfo, kDeviceInfoSize, 0, out.data(), out.size());
}

DeviceResult DeviceCommands::WriteDeviceInfo(const DeviceInfoBlock& info) {
  return WriteFrom(DeviceCommand::WriteDeviceInfo, kDeviceInfoSize, 0, info.data());
}

// A successful read copies the full payload, so out needs room for 56 bytes even when length is
// smaller.
DeviceResult DeviceCommands::ReadParams(std::uint8_t* out, std::uint8_t length, std::uint16_t offset) {
  return ReadInto(DeviceCommand::ReadParams, length, offset, out, kPayloadSize);
}

DeviceResult DeviceCommands::WriteParams(const std::uint8_t* bytes, std::uint8_t length,
                                         std::uint16_t offset) {
  return WriteFrom(DeviceCommand::WriteParams, length, offset, bytes);
}

DeviceResult DeviceCommands::ReadPieces(DeviceCommand command, std::uint16_t base, std::uint8_t* out,
                                        std::size_t count) {
  // A count of 126 becomes pieces of 56, 56 and 14 bytes at base + 0, 56 and 112. A count of zero
  // exchanges nothing and succeeds.
  for (std::size_t pos = 0; pos < count; pos += kPayloadSize) {
    const auto len = static_cast<std::uint8_t>(std::min(kPayloadSize, count - pos));
    const DeviceResult r = ReadInto(command, len, static_cast<std::uint16_t>(base + pos), out + pos, len);
    // Pieces already read stay in out, so after a failure its contents may be part new and part
    // old.
    if (r != result::Success) return r;
  }
  return result::Success;
}

DeviceResult DeviceCommands::WritePieces(DeviceCommand command, std::uint16_t base,
                                         const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t pos = 0; pos < count; pos += kPayloadSize) {
    const auto len = static_cast<std::uint8_t>(std::min(kPayloadSize, count - pos));
    // Offsets are 16 bits wide, so base plus count must stay within 65536.
    const DeviceResult r = WriteFrom(command, len, static_cast<std::uint16_t>(base + pos), bytes + pos);
    // Earlier pieces have already been sent and are not undone here.
    if (r != result::Success) return r;
  }
  return result::Success;
}

DeviceResult DeviceCommands::ReadKeyMap(KeyMapPage& out, unsigned page) {
  // Checked before any exchange, so a bad page never reaches the keyboard as an offset.
  if (page >= kProfileCount) return result::PageOutOfRange;
  return ReadPieces(DeviceCommand::ReadKeyMap, static_cast<std::uint16_t>(page * kKeyMapPageSize),
                    out.data(), out.size());
}

DeviceResult DeviceCommands::WriteKeyMap(const KeyMapPage& page, unsigned pageIndex) {
  if (pageIndex >= kProfileCount) return result::PageOutOfRange;
  return WritePieces(DeviceCommand::WriteKeyMap, static_cast<std::uint16_t>(pageIndex * kKeyMapPageSize),
                     page.data(), page.size());
}

DeviceResult DeviceCommands::ReadDefaultMatrix(KeyMapPage& out) {
  return ReadPieces(DeviceCommand::ReadDefaultMatrix, 0, out.data(), out.size());
}

DeviceResult DeviceCommands::ReadMacroArea(std::uint8_t* out, std::size_t count, std::uint16_t offset) {
  return ReadPieces(DeviceCommand::ReadMacroArea, offset, out, count);
}

DeviceResult DeviceCommands::WriteMacroArea(const std::uint8_t* bytes, std::size_t count) {
  return WritePieces(DeviceCommand::WriteMacroArea, 0, bytes, count);
}

namespace {
std::uint16_t KeyColorOffset(unsigned firstKey, unsigned profile) {
  // Each key takes three bytes, so key 10 lies 30 bytes into its profile's block.
  return static_cast<std::uint16_t>(profile * kKeyColorProfileSize + firstKey * 3);
}
}  // namespace

// Sends a single packet without splitting; 56 bytes hold at most 18 whole keys, so longer runs
// need several calls with a rising firstKey.
DeviceResult DeviceCommands::WriteKeyColors(const std::uint8_t* bytes, std::uint8_t length,
                                            unsigned firstKey, unsigned profile) {
  return WriteFrom(DeviceCommand::WriteKeyColors, length, KeyColorOffset(firstKey, profile), bytes);
}

// As with ReadParams, out must have room for a full payload whatever the length.
DeviceResult DeviceCommands::ReadKeyColors(std::uint8_t* out, std::uint8_t length, unsigned firstKey,
                                           unsigned profile) {
  return ReadInto(DeviceCommand::ReadKeyColors, length, KeyColorOffset(firstKey, profile), out,
                  kPayloadSize);
}

CommandPacket DeviceCommands::BootModePacket() {
  CommandPacket p;
  p.bytes[packet::ReportId] = kCommandReportId;
  p.bytes[packet::Command] = static_cast<std::uint8_t>(DeviceCommand::EnterBootMode);
  // The length byte repeats the command code here instead of giving a byte count. Make is not used
  // because it would fill in the checksum.
  p.bytes[packet::Length] = static_cast<std::uint8_t>(DeviceCommand::EnterBootMode);
  return p;  // the keyboard expects this packet without a checksum
}

DeviceResult DeviceCommands::EnterBootMode() {
  const CommandPacket p = BootModePacket();
  if (observer_ && !observer_->BeforeExchange()) return result::Cancelled;
  const DeviceResult r = link_.SendWithoutReply(p.bytes.data(), p.bytes.size());
  if (observer_) observer_->AfterExchange(r);
  return r;
}

}  // namespace tolvaren
