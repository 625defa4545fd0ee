/*
 * Converts between key codes and key slots, and computes the code that G-key records carry in aux.
 */
#include "config/key_action.h"

#include "keys/key_table.h"

namespace tolvaren {

std::optional<int> KeySlotOfCode(KeyCode code) {
  if (code < key::kFirstGKey) return RowOfCode(code);
  const int slot = code - 256;
  if (slot >= kKeySlotsPerPage) return std::nullopt;
  return slot;
}

KeyCode CodeOfKeySlot(int slot) {
  return slot < kFirstGKeySlot ? CodeOfRow(slot) : static_cast<KeyCode>(slot + 256);
}

std::uint16_t GKeyAux(int slot) {
  const int index = slot - kFirstGKeySlot;
  if (index < 0 || index >= kGKeySlotCount) return 0;
  // Slot 264 has index 8 and gives 0x0309; slot 265 has index 9 and starts bank B at 0x1301.
  const int bankBase = index < 9 ? 0x0301 : 0x1301;
  return static_cast<std::uint16_t>(bankBase + index % 9);
}

}  // namespace tolvaren
