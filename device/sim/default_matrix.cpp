#include "device/sim/default_matrix.h"

#include "config/key_map_page.h"
#include "keys/key_buttons.h"

namespace tolvaren::sim {

KeyMapPage SimulatorDefaultMatrix() {
  KeyMapPage m{};
  // Every key of the 104-key layout at its position, sending itself.
  for (const KeyButton& button : KeyButtons()) {
    if (button.code != key::kNone) SetEntryAt(m, button.position, EntryOfKey(button.code));
  }
  for (std::size_t g = 0; g < std::size(kGKeyPositions); ++g) {
    SetEntryAt(m, static_cast<int>(kGKeyPositions[g]),
               {entry_kind::kGKey, 0xA2, static_cast<std::uint8_t>(g + 1)});
  }
  return m;
}

}  // namespace tolvaren::sim
