#pragma once
// The keyboard's per-key memory: 126 key positions of 3 bytes (kind, b1, b2)
// in its key-map pages and its factory default matrix, and the conversions
// between these entries and key assignments.
#include <array>
#include <cstdint>
#include <span>

#include "config/key_action.h"
#include "device/device_commands.h"
#include "config/macro.h"
#include "keys/key_buttons.h"
#include "keys/key_code.h"

namespace tolvaren {

// KeyMapPage (device/device_commands.h): 126 positions x 3 bytes.
static_assert(std::tuple_size_v<KeyMapPage> == kKeyPositionCount * 3);

struct PageEntry {
  std::uint8_t kind = 0;
  std::uint8_t b1 = 0;
  std::uint8_t b2 = 0;
  friend constexpr bool operator==(PageEntry, PageEntry) = default;
};

namespace entry_kind {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kMouse = 1;     // 01 01 button mask, 01 05 01/FF wheel
inline constexpr std::uint8_t kKeyboard = 2;  // 02 01 modifier mask, 02 02 usage
inline constexpr std::uint8_t kConsumer = 3;  // usage low, high
inline constexpr std::uint8_t kSystem = 4;    // generic-desktop usage low, high
inline constexpr std::uint8_t kMacro = 5;     // 05 01 position, 05 02 00 stop, 05 05 function
inline constexpr std::uint8_t kGKey = 6;      // 06 A2 n
}  // namespace entry_kind

PageEntry EntryAt(const KeyMapPage& page, int position);
void SetEntryAt(KeyMapPage& page, int position, PageEntry entry);

// Media keys a key can be given: index, key code naming it, consumer usage sent.
struct MediaEntry {
  KeyCode code;
  std::uint16_t usage;
};
inline constexpr int kMediaCount = 18;
const std::array<MediaEntry, kMediaCount>& MediaTable();
// The index of a consumer usage in the MediaTable, -1 when it is not there.
int MediaIndexOfUsage(std::uint16_t usage);

// The key code an entry stands for, 0 for none.
KeyCode DecodeMatrixEntry(PageEntry entry);

// The entry of a modifier (02 01 mask) or a mouse button or wheel (01 ..);
// kind 0 for other keys.
PageEntry ModifierOrMouseEntry(KeyCode code);

// The entry that makes a position send the key: 02 01 mask for modifiers,
// 01 .. for the mouse buttons and wheel, else 02 02 and its keyboard usage
// (02 02 00 for a key without one).
PageEntry EntryOfKey(KeyCode code);

// The factory matrix the program assumes until the keyboard's own is read.
const KeyMapPage& BuiltInDefaultMatrix();
// The keyboard's matrix as last read at connection (the built-in one before
// that). Safe from any thread.
KeyMapPage CurrentDefaultMatrix();
void SetCurrentDefaultMatrix(const KeyMapPage& matrix);

// The page the keyboard gets for a profile: the default matrix with every
// assigned key's entry replaced. records is the whole key table; macros give
// the positions of PlayMacro ids.
KeyMapPage EncodeKeyMapPage(std::span<const KeyAction, kKeyRecordCount> records,
                            const MacroList& macros, int page, const KeyMapPage& defaultMatrix);

// One page read from the keyboard back into the 512 records of a page.
void DecodeKeyMapPage(const KeyMapPage& page, const KeyMapPage& defaultMatrix,
                      std::span<KeyAction, kKeySlotsPerPage> records);

}  // namespace tolvaren
