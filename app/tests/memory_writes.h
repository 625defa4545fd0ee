// The writes of an HID trace that change the keyboard's memory, for tests
// that compare what two front ends sent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/command_packet.h"

namespace tolvaren::testing {

// Whether a command report with this command byte changes the keyboard's
// memory: key maps, macro area, parameters, device information, key colours.
inline bool ChangesKeyboardMemory(std::uint8_t command) {
  switch (static_cast<DeviceCommand>(command)) {
    case DeviceCommand::WriteDeviceInfo:
    case DeviceCommand::WriteParams:
    case DeviceCommand::WriteKeyMap:
    case DeviceCommand::WriteMacroArea:
    case DeviceCommand::WriteKeyColors: return true;
    default: return false;
  }
}

// The command byte of a write as MemoryWritesOfTrace gives it.
inline std::uint8_t CommandOfTraceWrite(const std::string& bytes) {
  return static_cast<std::uint8_t>(std::stoul(bytes.substr(3 * packet::Command, 2), nullptr, 16));
}

// The reports of the trace's "W <ms> <hex bytes>" lines that change the
// keyboard's memory, in order, as their hex bytes without the time. Reads,
// the transfer framing and every other command are left out.
inline std::vector<std::string> MemoryWritesOfTrace(const std::filesystem::path& trace) {
  std::vector<std::string> writes;
  std::ifstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string direction;
    long long milliseconds = 0;
    if (!(fields >> direction >> milliseconds) || direction != "W") continue;
    std::string bytes;
    std::getline(fields, bytes);
    if (!bytes.empty() && bytes.front() == ' ') bytes.erase(0, 1);
    // "rr cl ch cc ...": the command byte is the fourth.
    if (bytes.size() < 3 * packet::Command + 2) continue;
    if (ChangesKeyboardMemory(CommandOfTraceWrite(bytes))) writes.push_back(bytes);
  }
  return writes;
}

}  // namespace tolvaren::testing
