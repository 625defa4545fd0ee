#pragma once
// A whole keyboard configuration in memory: the key table of four pages,
// the macro list and the texts some key assignments carry. The Workspace
// (config/workspace.h) holds the two the program runs with: the working
// configuration the user edits and the sent one a send is built from.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/key_action.h"
#include "config/macro.h"

namespace tolvaren {

// The text of a LaunchProgram or TextBlock record; no value means no text.
using TextSlot = std::optional<std::u16string>;
// Bytes of a slot's text with its terminator, 0 for none.
std::uint32_t TextSlotBytes(const TextSlot& slot);

struct ConfigImage {
  std::array<KeyAction, kKeyRecordCount> keys{};
  MacroList macros;
  std::array<TextSlot, kKeyRecordCount> texts{};  // slot k belongs to record k

  KeyAction& Record(int page, int slot) { return keys[static_cast<std::size_t>(RecordNumber(page, slot))]; }
  const KeyAction& Record(int page, int slot) const {
    return keys[static_cast<std::size_t>(RecordNumber(page, slot))];
  }
  std::span<KeyAction, kKeySlotsPerPage> Page(int page) {
    return std::span<KeyAction, kKeySlotsPerPage>(keys.data() + RecordNumber(page, 0), kKeySlotsPerPage);
  }
  // Sum of the bytes of all texts.
  std::uint32_t TextTotal() const;
};

// A fresh table: every record zero, G-key codes on records 256..273 of page 0.
void ResetKeyTable(std::span<KeyAction, kKeyRecordCount> records);
// A fresh page: every record zero, G-key codes on its records 256..273.
void ResetKeyTable(std::span<KeyAction, kKeySlotsPerPage> page);

// Packs the texts of LaunchProgram and TextBlock records in record order into
// one area of TextTotal() bytes (UTF-16LE, each with its terminator) and
// points each record's value at its text. Such a record without a text, or
// whose text does not fit the rest of the area, is pointed at the end of the
// area, where no text is read.
std::vector<std::uint8_t> PackTexts(ConfigImage& image);

}  // namespace tolvaren
