#pragma once
// The built-in table of every key the program can show, assign, record or
// send, and the conversions between key codes, table rows, the editors' list
// positions, the keyboard's device codes, HID usage pairs, virtual keys and
// modifier bits.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "keys/key_code.h"

namespace tolvaren {

inline constexpr int kKeyRowCount = 256;
inline constexpr std::uint16_t kNoListIndex = 0xFFFF;
// List indexes from this bit on mark keys not offered in the editors' list.
inline constexpr std::uint16_t kUnlistedIndexBit = 0x8000;

struct KeyRow {
  std::string_view englishName;  // UTF-8; empty for rows without a key
  std::string_view stringId;     // language-file key of the display name
  std::uint16_t listIndex = kNoListIndex;
  std::uint8_t deviceCode = 0;   // 0: the keyboard has no code for it

  constexpr bool HasKey() const { return !englishName.empty(); }
};

// Rows 0..255; row r holds the key of CodeOfRow(r).
const std::array<KeyRow, kKeyRowCount>& KeyTable();

// Row of a code: c for c < 256 (so 0x80..0xFF share rows with 0x100..0x17F),
// (c - 128) mod 256 below 512, none from 512 on.
constexpr std::optional<int> RowOfCode(KeyCode code) {
  if (code < 256) return code;
  if (code < 512) return (code - 128) % 256;
  return std::nullopt;
}
constexpr KeyCode CodeOfRow(int row) {
  return static_cast<KeyCode>(row < 128 ? row : row + 128);
}

// The row of a code, or nullptr when the code has no row.
const KeyRow* RowOf(KeyCode code);

std::uint16_t ListIndexOfCode(KeyCode code);
// The code of the first row carrying the list index, 0 when none.
KeyCode CodeOfListIndex(std::uint16_t listIndex);

// {page, usage}: page 1 generic desktop, 2 mouse, 7 keyboard, 12 consumer.
struct UsagePair {
  std::uint16_t page = 0;
  std::uint16_t usage = 0;
  friend constexpr bool operator==(UsagePair, UsagePair) = default;
};
namespace usage_page {
inline constexpr std::uint16_t kNone = 0;
inline constexpr std::uint16_t kGenericDesktop = 1;
inline constexpr std::uint16_t kMouse = 2;
inline constexpr std::uint16_t kKeyboard = 7;
inline constexpr std::uint16_t kConsumer = 12;
}  // namespace usage_page

// Consumer usages of the keyboard's media device codes: entry i is device
// code 0xC0 + i (0 = unused entry).
const std::array<std::uint16_t, 32>& MediaUsageTable();

UsagePair UsagePairOfCode(KeyCode code);
// 0 when no key has the pair; mouse pairs never convert back.
KeyCode CodeOfUsagePair(UsagePair pair);
// The keyboard-page usage of a key, 0 when it has none.
std::uint8_t KeyboardUsageOfCode(KeyCode code);

// Windows virtual-key code (0..255) to key code, 0 for none.
KeyCode CodeOfVirtualKey(unsigned virtualKey);
// A keyboard message's virtual key and lParam (bits 16-23 scan code, bit 24
// extended flag) to key code.
KeyCode CodeOfKeyMessage(unsigned virtualKey, std::uint32_t lParam);

// Keys whose keyboards send only a release; the recorder adds the press.
bool IsReleaseOnlyKey(KeyCode code);

// Modifier bits in the order of the HID modifier byte (bit 0 left Ctrl ...
// bit 7 right Win).
KeyCode CodeOfModifierByte(std::uint8_t modifiers);
// The single bit of a modifier key, 0 when the code is not a modifier.
std::uint8_t ModifierBitOfCode(KeyCode code);

// Display names. Texts come from the language file through `lookup`, which
// yields the text stored under a key of its [TEXT] section as GetLangText
// does ("#Error" or empty when missing).
using LangLookup = std::function<std::string(std::string_view key)>;
// GetLangText for a language index.
LangLookup LangTextsOf(int languageIndex);

// Name of the first row with the list index; empty when none or no string id.
std::string NameOfListIndex(std::uint16_t listIndex, const LangLookup& lookup);
// Name of a key; when it is empty or missing, the "UNKNOWN_KEY" text
// formatted with the code. Key labels are shown cut to kKeyNameMaxChars characters.
inline constexpr std::size_t kKeyNameMaxChars = 259;
std::string NameOfCode(KeyCode code, const LangLookup& lookup);
// The name a key is shown by where the shower chooses it (the windows follow
// the user's keyboard layout); empty: NameOfCode in the language.
using KeyNamer = std::function<std::string(KeyCode code)>;

}  // namespace tolvaren
