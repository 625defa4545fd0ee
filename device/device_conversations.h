#pragma once
// The multi-command conversations other parts of the program hold with the
// keyboard. Each command is atomic on the link; a conversation is not. Once
// BeginTransfer went out, every later step and EndTransfer are sent even when
// an earlier step failed; the first failing result is returned.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "device/device_commands.h"

namespace tolvaren {

using LightingRecordBytes = std::array<std::uint8_t, kLightingRecordSize>;

struct DeviceState {
  DeviceInfoBlock info{};
  bool infoRead = false;  // whether ReadDeviceInfo succeeded this time
  std::array<LightingRecordBytes, kProfileCount> lighting{};
  std::array<bool, kProfileCount> lightingRead{};  // which records were read this time
};

// ReadDeviceInfo (abandoned here on failure); BeginTransfer; ReadParams of 56
// bytes at 0, 42 and 84 keeping 42 of each; EndTransfer.
DeviceResult ReloadDeviceState(DeviceCommands& commands, DeviceState& state);

// BeginTransfer; WriteParams of the bytes at the address (in pieces of 56); EndTransfer.
DeviceResult WriteParameter(DeviceCommands& commands, std::uint16_t address,
                            std::span<const std::uint8_t> bytes);

struct ParameterWrite {
  std::uint16_t address = 0;
  std::span<const std::uint8_t> bytes;
};

// BeginTransfer; WriteParams of each write in order (each in pieces of 56); EndTransfer.
DeviceResult WriteParameters(DeviceCommands& commands, std::span<const ParameterWrite> writes);

inline constexpr std::size_t kKeyColorsPerWrite = 18;
inline constexpr std::size_t kKeyColorWrites = 8;  // key positions 0..143, 126..143 sent as black

// BeginTransfer; eight WriteKeyColors of 18 keys; EndTransfer. colors holds
// red, green, blue of key positions 0..125.
DeviceResult UploadKeyColors(DeviceCommands& commands, unsigned profile,
                             std::span<const std::uint8_t, kKeyPositions * 3> colors);

// BeginTransfer; one WriteKeyColors of the bytes (red, green, blue per key) from
// the key position on; EndTransfer.
DeviceResult WriteKeyColorsOf(DeviceCommands& commands, unsigned profile, unsigned firstKey,
                              std::span<const std::uint8_t> colors);

struct PageToWrite {
  unsigned page = 0;
  const KeyMapPage* bytes = nullptr;
};

// BeginTransfer; WriteMacroArea with the whole area; WriteKeyMap of each page; EndTransfer.
DeviceResult SendConfiguration(DeviceCommands& commands, std::span<const std::uint8_t> macroArea,
                               std::span<const PageToWrite> pages);

// ReadDeviceInfo; byte 10.
DeviceResult ReadActiveProfile(DeviceCommands& commands, int& profile);

// ReadDeviceInfo; byte 10 set; WriteDeviceInfo with the whole block.
DeviceResult SetActiveProfile(DeviceCommands& commands, int profile);

// What is read each time the keyboard connects.
struct ConnectionReads {
  DeviceResult matrixResult = result::NoReply;
  KeyMapPage defaultMatrix{};
  DeviceResult infoResult = result::NoReply;
  DeviceInfoBlock info{};
};
ConnectionReads ReadOnConnection(DeviceCommands& commands);

inline constexpr std::size_t kMacroHeaderSize = 16;

struct KeyboardConfigDump {
  int activeProfile = 0;
  std::array<KeyMapPage, kProfileCount> pages{};
  std::vector<std::uint8_t> macroArea;  // the header alone when it is not valid
};

// The total length of the macro area its 16-byte header gives (the header
// began with 0xAA 0x55).
using MacroAreaLength = std::function<std::size_t(std::span<const std::uint8_t, kMacroHeaderSize>)>;

// ReadMacroArea of one whole piece from the start (the 16-byte header and
// what follows it); when the header begins with 0xAA 0x55, ReadMacroArea of
// the rest of the length the header gives, so that one read serves a short
// area whole. area is the header alone when it is not valid.
DeviceResult ReadWholeMacroArea(DeviceCommands& commands, std::vector<std::uint8_t>& area,
                                const MacroAreaLength& macroAreaLength);

// Query the active profile unless the caller just learnt it (abandoned when
// it fails); ReadKeyMap of pages 0..2; the macro area as ReadWholeMacroArea
// reads it. No BeginTransfer/EndTransfer.
DeviceResult ReadKeyboardConfig(DeviceCommands& commands, KeyboardConfigDump& dump,
                                const MacroAreaLength& macroAreaLength,
                                std::optional<int> knownActiveProfile = std::nullopt);

}  // namespace tolvaren
