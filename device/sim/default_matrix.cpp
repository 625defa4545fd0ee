#include "device/sim/default_matrix.h"

namespace tolvaren::sim {

KeyMapPage simulatorDefaultMatrix() {
  KeyMapPage m{};
  // The keyboard keys (02 02 usage) and modifiers (02 01 mask) at their
  // positions come from the key table; until it is wired in, only the G keys
  // are placed.
  for (std::size_t g = 0; g < std::size(kGKeyPositions); ++g) {
    const std::size_t at = kGKeyPositions[g] * 3;
    m[at] = 0x06;
    m[at + 1] = 0xA2;
    m[at + 2] = static_cast<std::uint8_t>(g + 1);
  }
  return m;
}

}  // namespace tolvaren::sim
