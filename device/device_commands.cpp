#include "device/device_commands.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tolvaren {

std::vector<std::uint8_t> offeredLightingModes(const DeviceInfoBlock& info) {
  std::vector<std::uint8_t> modes;
  for (std::size_t i = 0; i < device_info::ModesCount; ++i)
    if (const std::uint8_t m = info[device_info::ModesBegin + i]; m != 0) modes.push_back(m);
  return modes;
}

std::size_t macroCapacityBytes(const DeviceInfoBlock& info) {
  return std::size_t{info[device_info::MacroCapacity]} * kMacroUnitSize;
}

DeviceResult DeviceCommands::exchange(const CommandPacket& packet, Report& reply) {
  if (observer_ && !observer_->beforeExchange()) {
    reply.fill(0);
    return result::Cancelled;
  }
  const DeviceResult r = link_.command(packet, reply);
  if (observer_) observer_->afterExchange();
  return r;
}

DeviceResult DeviceCommands::simple(DeviceCommand command) {
  Report reply;
  return exchange(CommandPacket::make(command, 0, 0), reply);
}

DeviceResult DeviceCommands::settled(DeviceCommand command) {
  // The keyboard needs a moment after the last transfer before it takes this one.
  const CommandPacket p = CommandPacket::make(command, 0, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(kSettleDelayMs));
  Report reply;
  return exchange(p, reply);
}

DeviceResult DeviceCommands::beginTransfer() { return simple(DeviceCommand::BeginTransfer); }
DeviceResult DeviceCommands::endTransfer() { return settled(DeviceCommand::EndTransfer); }
DeviceResult DeviceCommands::test() { return simple(DeviceCommand::Test); }
DeviceResult DeviceCommands::command11() { return settled(DeviceCommand::Command11); }
DeviceResult DeviceCommands::command12() { return settled(DeviceCommand::Command12); }
DeviceResult DeviceCommands::command14() { return simple(DeviceCommand::Command14); }

DeviceResult DeviceCommands::readInto(DeviceCommand command, std::uint8_t length, std::uint16_t offset,
                                      std::uint8_t* out, std::size_t copy) {
  Report reply;
  const DeviceResult r = exchange(CommandPacket::make(command, length, offset), reply);
  if (r != result::Success) return r;
  std::copy_n(reply.begin() + packet::Payload, std::min(copy, kPayloadSize), out);
  return r;
}

DeviceResult DeviceCommands::writeFrom(DeviceCommand command, std::uint8_t length, std::uint16_t offset,
                                       const std::uint8_t* bytes) {
  Report reply;
  const std::size_t n = std::min<std::size_t>(length, kPayloadSize);
  return exchange(CommandPacket::make(command, length, offset, {bytes, n}), reply);
}

DeviceResult DeviceCommands::readDeviceInfo(DeviceInfoBlock& out) {
  return readInto(DeviceCommand::ReadDeviceInfo, kDeviceInfoSize, 0, out.data(), out.size());
}

DeviceResult DeviceCommands::writeDeviceInfo(const DeviceInfoBlock& info) {
  return writeFrom(DeviceCommand::WriteDeviceInfo, kDeviceInfoSize, 0, info.data());
}

DeviceResult DeviceCommands::readParams(std::uint8_t* out, std::uint8_t length, std::uint16_t offset) {
  return readInto(DeviceCommand::ReadParams, length, offset, out, kPayloadSize);
}

DeviceResult DeviceCommands::writeParams(const std::uint8_t* bytes, std::uint8_t length,
                                         std::uint16_t offset) {
  return writeFrom(DeviceCommand::WriteParams, length, offset, bytes);
}

DeviceResult DeviceCommands::readPieces(DeviceCommand command, std::uint16_t base, std::uint8_t* out,
                                        std::size_t count) {
  for (std::size_t pos = 0; pos < count; pos += kPayloadSize) {
    const auto len = static_cast<std::uint8_t>(std::min(kPayloadSize, count - pos));
    const DeviceResult r = readInto(command, len, static_cast<std::uint16_t>(base + pos), out + pos, len);
    if (r != result::Success) return r;
  }
  return result::Success;
}

DeviceResult DeviceCommands::writePieces(DeviceCommand command, std::uint16_t base,
                                         const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t pos = 0; pos < count; pos += kPayloadSize) {
    const auto len = static_cast<std::uint8_t>(std::min(kPayloadSize, count - pos));
    const DeviceResult r = writeFrom(command, len, static_cast<std::uint16_t>(base + pos), bytes + pos);
    if (r != result::Success) return r;
  }
  return result::Success;
}

DeviceResult DeviceCommands::readKeyMap(KeyMapPage& out, unsigned page) {
  if (page >= kProfileCount) return result::PageOutOfRange;
  return readPieces(DeviceCommand::ReadKeyMap, static_cast<std::uint16_t>(page * kKeyMapPageSize),
                    out.data(), out.size());
}

DeviceResult DeviceCommands::writeKeyMap(const KeyMapPage& page, unsigned pageIndex) {
  if (pageIndex >= kProfileCount) return result::PageOutOfRange;
  return writePieces(DeviceCommand::WriteKeyMap, static_cast<std::uint16_t>(pageIndex * kKeyMapPageSize),
                     page.data(), page.size());
}

DeviceResult DeviceCommands::readDefaultMatrix(KeyMapPage& out) {
  return readPieces(DeviceCommand::ReadDefaultMatrix, 0, out.data(), out.size());
}

DeviceResult DeviceCommands::readMacroArea(std::uint8_t* out, std::size_t count, std::uint16_t offset) {
  return readPieces(DeviceCommand::ReadMacroArea, offset, out, count);
}

DeviceResult DeviceCommands::writeMacroArea(const std::uint8_t* bytes, std::size_t count) {
  return writePieces(DeviceCommand::WriteMacroArea, 0, bytes, count);
}

namespace {
std::uint16_t keyColorOffset(unsigned firstKey, unsigned profile) {
  return static_cast<std::uint16_t>(profile * kKeyColorProfileSize + firstKey * 3);
}
}  // namespace

DeviceResult DeviceCommands::writeKeyColors(const std::uint8_t* bytes, std::uint8_t length,
                                            unsigned firstKey, unsigned profile) {
  return writeFrom(DeviceCommand::WriteKeyColors, length, keyColorOffset(firstKey, profile), bytes);
}

DeviceResult DeviceCommands::readKeyColors(std::uint8_t* out, std::uint8_t length, unsigned firstKey,
                                           unsigned profile) {
  return readInto(DeviceCommand::ReadKeyColors, length, keyColorOffset(firstKey, profile), out,
                  kPayloadSize);
}

CommandPacket DeviceCommands::bootModePacket() {
  CommandPacket p;
  p.bytes[packet::ReportId] = kCommandReportId;
  p.bytes[packet::Command] = static_cast<std::uint8_t>(DeviceCommand::EnterBootMode);
  p.bytes[packet::Length] = static_cast<std::uint8_t>(DeviceCommand::EnterBootMode);
  return p;  // the keyboard expects this packet without a checksum
}

DeviceResult DeviceCommands::enterBootMode() {
  const CommandPacket p = bootModePacket();
  if (observer_ && !observer_->beforeExchange()) return result::Cancelled;
  const DeviceResult r = link_.sendWithoutReply(p.bytes.data(), p.bytes.size());
  if (observer_) observer_->afterExchange();
  return r;
}

}  // namespace tolvaren
