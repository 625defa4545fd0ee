#pragma once
// One key's assignment, as kept in a configuration image and in profile files.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "keys/key_code.h"

namespace tolvaren {

enum class KeyActionType : std::uint16_t {
  Default = 0,        // the key's own function
  Disabled = 1,       // nothing (also an unrecognised entry read from the keyboard)
  Key = 2,            // value: key code of a key, modifier, mouse button or wheel
  LaunchProgram = 3,  // value: offset of the path in a packed text area; kept only
  PlayMacro = 4,      // value: macro id; aux: cycle count
  StopMacro = 5,
  TextBlock = 6,      // as LaunchProgram, for a text to type
  Media = 7,          // value: MediaTable index 0..17
  Function = 8,       // value: built-in keyboard function 0..10
};

// 16 bytes, little-endian, stored exactly so in memory and in profile files.
struct KeyAction {
  std::uint16_t type = 0;      // KeyActionType
  std::uint16_t aux = 0;       // G-key code for G-key records; cycle count for PlayMacro
  std::uint32_t value = 0;
  std::uint32_t mark = 0;      // the main window's per-button mark; never sent
  std::uint32_t reserved = 0;  // never interpreted or sent

  KeyActionType Type() const { return static_cast<KeyActionType>(type); }
  void SetType(KeyActionType t) { type = static_cast<std::uint16_t>(t); }
  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};
static_assert(sizeof(KeyAction) == 16);
static_assert(offsetof(KeyAction, aux) == 2 && offsetof(KeyAction, value) == 4 &&
              offsetof(KeyAction, mark) == 8 && offsetof(KeyAction, reserved) == 12);

inline constexpr int kOnboardProfileCount = 3;
inline constexpr int kKeyPageCount = 4;       // page 3 is kept but never sent
inline constexpr int kKeySlotsPerPage = 512;
inline constexpr int kKeyRecordCount = kKeyPageCount * kKeySlotsPerPage;  // 2048
// Key slots 0..255 are key table rows; 256..264 G1..G9 of bank A, 265..273 of bank B.
inline constexpr int kFirstGKeySlot = 256;
inline constexpr int kGKeySlotCount = 18;

constexpr int RecordNumber(int page, int slot) { return page * kKeySlotsPerPage + slot; }

// The key slot of a code: its row below 512, code - 256 above (G keys 512..529
// are slots 256..273); none for codes whose slot would be past the page.
std::optional<int> KeySlotOfCode(KeyCode code);
// The key code of a slot: the row's code below 256, slot + 256 above.
KeyCode CodeOfKeySlot(int slot);

// G-key code kept in `aux` of G-key slots 256..273: 0x0301.. for bank A,
// 0x1301.. for bank B; 0 for other slots.
std::uint16_t GKeyAux(int slot);

// The G number 1..9 shown for a G key code (the same for both banks).
constexpr int GKeyDisplayNumber(KeyCode code) { return (code - key::kFirstGKey) % 9 + 1; }

inline constexpr int kFunctionCount = 11;  // built-in keyboard functions 0..10

}  // namespace tolvaren
