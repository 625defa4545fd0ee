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

template <typename Steps>
DeviceResult inTransfer(DeviceCommands& commands, Steps steps) {
  FirstFailure first;
  first += commands.beginTransfer();
  steps(first);
  first += commands.endTransfer();
  return first.value;
}

}  // namespace

DeviceResult reloadDeviceState(DeviceCommands& commands, DeviceState& state) {
  state.lightingRead.fill(false);
  state.infoRead = false;
  if (const DeviceResult r = commands.readDeviceInfo(state.info); r != result::Success) return r;
  state.infoRead = true;
  return inTransfer(commands, [&](FirstFailure& first) {
    for (std::size_t p = 0; p < kProfileCount; ++p) {
      std::array<std::uint8_t, kPayloadSize> piece{};
      const DeviceResult r = commands.readParams(piece.data(), kPayloadSize,
                                                 static_cast<std::uint16_t>(p * kLightingRecordSize));
      if (r == result::Success) {
        std::copy_n(piece.begin(), kLightingRecordSize, state.lighting[p].begin());
        state.lightingRead[p] = true;
      }
      first += r;
    }
  });
}

DeviceResult writeParameter(DeviceCommands& commands, std::uint16_t address,
                            std::span<const std::uint8_t> bytes) {
  const ParameterWrite write{address, bytes};
  return writeParameters(commands, std::span(&write, 1));
}

DeviceResult writeParameters(DeviceCommands& commands, std::span<const ParameterWrite> writes) {
  return inTransfer(commands, [&](FirstFailure& first) {
    for (const ParameterWrite& w : writes) {
      for (std::size_t pos = 0; pos < w.bytes.size(); pos += kPayloadSize) {
        const auto len = static_cast<std::uint8_t>(std::min(kPayloadSize, w.bytes.size() - pos));
        first += commands.writeParams(w.bytes.data() + pos, len, static_cast<std::uint16_t>(w.address + pos));
      }
    }
  });
}

DeviceResult uploadKeyColors(DeviceCommands& commands, unsigned profile,
                             std::span<const std::uint8_t, kKeyPositions * 3> colors) {
  std::array<std::uint8_t, kKeyColorsPerWrite * kKeyColorWrites * 3> all{};
  std::copy(colors.begin(), colors.end(), all.begin());
  return inTransfer(commands, [&](FirstFailure& first) {
    for (std::size_t i = 0; i < kKeyColorWrites; ++i) {
      const std::size_t firstKey = i * kKeyColorsPerWrite;
      first += commands.writeKeyColors(all.data() + firstKey * 3, kKeyColorsPerWrite * 3,
                                       static_cast<unsigned>(firstKey), profile);
    }
  });
}

DeviceResult writeKeyColorsOf(DeviceCommands& commands, unsigned profile, unsigned firstKey,
                              std::span<const std::uint8_t> colors) {
  return inTransfer(commands, [&](FirstFailure& first) {
    first += commands.writeKeyColors(colors.data(), static_cast<std::uint8_t>(colors.size()), firstKey, profile);
  });
}

DeviceResult sendConfiguration(DeviceCommands& commands, std::span<const std::uint8_t> macroArea,
                               std::span<const PageToWrite> pages) {
  return inTransfer(commands, [&](FirstFailure& first) {
    first += commands.writeMacroArea(macroArea.data(), macroArea.size());
    for (const PageToWrite& p : pages)
      if (p.bytes) first += commands.writeKeyMap(*p.bytes, p.page);
  });
}

DeviceResult readActiveProfile(DeviceCommands& commands, int& profile) {
  DeviceInfoBlock info{};
  const DeviceResult r = commands.readDeviceInfo(info);
  if (r == result::Success) profile = info[device_info::ActiveProfile];
  return r;
}

DeviceResult setActiveProfile(DeviceCommands& commands, int profile) {
  DeviceInfoBlock info{};
  if (const DeviceResult r = commands.readDeviceInfo(info); r != result::Success) return r;
  info[device_info::ActiveProfile] = static_cast<std::uint8_t>(profile);
  return commands.writeDeviceInfo(info);
}

ConnectionReads readOnConnection(DeviceCommands& commands) {
  ConnectionReads reads;
  reads.matrixResult = commands.readDefaultMatrix(reads.defaultMatrix);
  reads.infoResult = commands.readDeviceInfo(reads.info);
  return reads;
}

DeviceResult readWholeMacroArea(DeviceCommands& commands, std::vector<std::uint8_t>& area,
                                const MacroAreaLength& macroAreaLength) {
  std::array<std::uint8_t, kPayloadSize> first{};
  if (const DeviceResult r = commands.readMacroArea(first.data(), first.size()); r != result::Success) return r;
  const std::span<const std::uint8_t, kMacroHeaderSize> header(first.data(), kMacroHeaderSize);
  area.assign(header.begin(), header.end());
  if (header[0] != 0xAA || header[1] != 0x55 || !macroAreaLength) return result::Success;
  const std::size_t total = std::min<std::size_t>(macroAreaLength(header), 0xFFFF);
  area.assign(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(std::min(total, first.size())));
  if (total <= first.size()) return result::Success;
  area.resize(total);
  return commands.readMacroArea(area.data() + first.size(), total - first.size(),
                                static_cast<std::uint16_t>(first.size()));
}

DeviceResult readKeyboardConfig(DeviceCommands& commands, KeyboardConfigDump& dump,
                                const MacroAreaLength& macroAreaLength, std::optional<int> knownActiveProfile) {
  if (knownActiveProfile) dump.activeProfile = *knownActiveProfile;
  else if (const DeviceResult r = readActiveProfile(commands, dump.activeProfile); r != result::Success)
    return r;
  for (unsigned p = 0; p < kProfileCount; ++p)
    if (const DeviceResult r = commands.readKeyMap(dump.pages[p], p); r != result::Success) return r;
  return readWholeMacroArea(commands, dump.macroArea, macroAreaLength);
}

}  // namespace tolvaren
