/*
 * Builds the keyboard's longer exchanges out of single DeviceCommands calls. Parameter, colour and
 * configuration writes, and the lighting reads, run as steps between BeginTransfer and EndTransfer
 * and share an accumulator that remembers the first failure. The other conversations go out
 * without that bracket and stop at the first failure, except the two reads on connection, which
 * are independent. Results land in the caller's structures, which may be partly filled when a call
 * fails.
 */
#include "device/device_conversations.h"

#include <algorithm>

namespace tolvaren {

namespace {

// Keeps the first failure of a group of steps that all go out regardless.
struct FirstFailure {
  DeviceResult value = result::Success;
  void operator+=(DeviceResult r) {
    if (value == result::Success && r != result::Success) value = r;
  }
};

// Hands steps the accumulator by reference; a result that a step does not add with += is lost. A
// failure of EndTransfer itself is returned only if nothing failed before it.
template <typename Steps>
DeviceResult InTransfer(DeviceCommands& commands, Steps steps) {
  FirstFailure first;
  first += commands.BeginTransfer();
  steps(first);
  first += commands.EndTransfer();
  return first.value;
}

}  // namespace

DeviceResult ReloadDeviceState(DeviceCommands& commands, DeviceState& state) {
  // Cleared before the first read, so an early return cannot leave flags standing from the
  // previous load. The old lighting bytes do stay, so lightingRead must be checked for each
  // record.
  state.lightingRead.fill(false);
  state.infoRead = false;
  if (const DeviceResult r = commands.ReadDeviceInfo(state.info); r != result::Success) return r;
  state.infoRead = true;
  return InTransfer(commands, [&](FirstFailure& first) {
    for (std::size_t p = 0; p < kProfileCount; ++p) {
      // ReadParams fills all 56 bytes, so reading straight into a 42-byte record would overrun it.
      std::array<std::uint8_t, kPayloadSize> piece{};
      const DeviceResult r = commands.ReadParams(piece.data(), kPayloadSize,
                                                 static_cast<std::uint16_t>(p * kLightingRecordSize));
      if (r == result::Success) {
        std::copy_n(piece.begin(), kLightingRecordSize, state.lighting[p].begin());
        state.lightingRead[p] = true;
      }
      first += r;
    }
  });
}

DeviceResult WriteParameter(DeviceCommands& commands, std::uint16_t address,
                            std::span<const std::uint8_t> bytes) {
  const ParameterWrite write{address, bytes};
  return WriteParameters(commands, std::span(&write, 1));
}

DeviceResult WriteParameters(DeviceCommands& commands, std::span<const ParameterWrite> writes) {
  return InTransfer(commands, [&](FirstFailure& first) {
    for (const ParameterWrite& w : writes) {
      // 126 bytes at address 0 go out as 56, 56 and 14 bytes at 0, 56 and 112. An empty span sends
      // no WriteParams.
      for (std::size_t pos = 0; pos < w.bytes.size(); pos += kPayloadSize) {
        const auto len = static_cast<std::uint8_t>(std::min(kPayloadSize, w.bytes.size() - pos));
        first += commands.WriteParams(w.bytes.data() + pos, len, static_cast<std::uint16_t>(w.address + pos));
      }
    }
  });
}

DeviceResult UploadKeyColors(DeviceCommands& commands, unsigned profile,
                             std::span<const std::uint8_t, kKeyPositions * 3> colors) {
  // 432 bytes against the 378 of colors: the zeroed last 54 are the black of positions 126..143.
  std::array<std::uint8_t, kKeyColorsPerWrite * kKeyColorWrites * 3> all{};
  std::copy(colors.begin(), colors.end(), all.begin());
  return InTransfer(commands, [&](FirstFailure& first) {
    for (std::size_t i = 0; i < kKeyColorWrites; ++i) {
      const std::size_t firstKey = i * kKeyColorsPerWrite;
      first += commands.WriteKeyColors(all.data() + firstKey * 3, kKeyColorsPerWrite * 3,
                                       static_cast<unsigned>(firstKey), profile);
    }
  });
}

DeviceResult WriteKeyColorsOf(DeviceCommands& commands, unsigned profile, unsigned firstKey,
                              std::span<const std::uint8_t> colors) {
  return InTransfer(commands, [&](FirstFailure& first) {
    // Not cut into pieces, so colors must hold 1..56 bytes.
    first += commands.WriteKeyColors(colors.data(), static_cast<std::uint8_t>(colors.size()), firstKey, profile);
  });
}

DeviceResult SendConfiguration(DeviceCommands& commands, std::span<const std::uint8_t> macroArea,
                               std::span<const PageToWrite> pages) {
  return InTransfer(commands, [&](FirstFailure& first) {
    first += commands.WriteMacroArea(macroArea.data(), macroArea.size());
    for (const PageToWrite& p : pages)
      if (p.bytes) first += commands.WriteKeyMap(*p.bytes, p.page);
  });
}

DeviceResult ReadActiveProfile(DeviceCommands& commands, int& profile) {
  DeviceInfoBlock info{};
  const DeviceResult r = commands.ReadDeviceInfo(info);
  if (r == result::Success) profile = info[device_info::ActiveProfile];
  return r;
}

DeviceResult SetActiveProfile(DeviceCommands& commands, int profile) {
  DeviceInfoBlock info{};
  // The block is read first so that the other 43 bytes go back as the keyboard gave them; if the
  // read fails, nothing is written.
  if (const DeviceResult r = commands.ReadDeviceInfo(info); r != result::Success) return r;
  info[device_info::ActiveProfile] = static_cast<std::uint8_t>(profile);
  return commands.WriteDeviceInfo(info);
}

ConnectionReads ReadOnConnection(DeviceCommands& commands) {
  ConnectionReads reads;
  reads.matrixResult = commands.ReadDefaultMatrix(reads.defaultMatrix);
  reads.infoResult = commands.ReadDeviceInfo(reads.info);
  return reads;
}

DeviceResult ReadWholeMacroArea(DeviceCommands& commands, std::vector<std::uint8_t>& area,
                                const MacroAreaLength& macroAreaLength) {
  std::array<std::uint8_t, kPayloadSize> first{};
  if (const DeviceResult r = commands.ReadMacroArea(first.data(), first.size()); r != result::Success) return r;
  const std::span<const std::uint8_t, kMacroHeaderSize> header(first.data(), kMacroHeaderSize);
  area.assign(header.begin(), header.end());
  if (header[0] != 0xAA || header[1] != 0x55 || !macroAreaLength) return result::Success;
  // Offsets on the link are 16 bits wide, so a larger length is cut to 65535.
  const std::size_t total = std::min<std::size_t>(macroAreaLength(header), 0xFFFF);
  // A total of 40 is served from the first piece alone; a total of 200 copies 56 bytes here and
  // reads the other 144 from offset 56.
  area.assign(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(std::min(total, first.size())));
  if (total <= first.size()) return result::Success;
  // Sized before the read, so after a failure area still has its full length and only the result
  // tells that bytes are missing.
  area.resize(total);
  return commands.ReadMacroArea(area.data() + first.size(), total - first.size(),
                                static_cast<std::uint16_t>(first.size()));
}

DeviceResult ReadKeyboardConfig(DeviceCommands& commands, KeyboardConfigDump& dump,
                                const MacroAreaLength& macroAreaLength, std::optional<int> knownActiveProfile) {
  if (knownActiveProfile) dump.activeProfile = *knownActiveProfile;
  else if (const DeviceResult r = ReadActiveProfile(commands, dump.activeProfile); r != result::Success)
    return r;
  for (unsigned p = 0; p < kProfileCount; ++p)
    if (const DeviceResult r = commands.ReadKeyMap(dump.pages[p], p); r != result::Success) return r;
  return ReadWholeMacroArea(commands, dump.macroArea, macroAreaLength);
}

}  // namespace tolvaren
