#pragma once
// The simulated keyboard's DefaultMatrix: what each of the 126 key positions
// sends when nothing is assigned (kind, byte 1, byte 2 per position).

#include <cstddef>
#include <cstdint>

#include "device/device_commands.h"

namespace tolvaren::sim {

// Spare positions (no key of the keyboard) where G1..G9 sit, as 06 A2 n.
inline constexpr std::size_t kGKeyPositions[9] = {13, 17, 18, 19, 20, 114, 115, 116, 117};

KeyMapPage SimulatorDefaultMatrix();

}  // namespace tolvaren::sim
