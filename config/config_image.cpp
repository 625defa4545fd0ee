/*
 * Prepares configuration images: blank key tables, and the packed text area that LaunchProgram and
 * TextBlock records point into. PackTexts sizes the area once from TextTotal, then walks the
 * records in order and overwrites their values with offsets, so it changes the image it is given.
 */
#include "config/config_image.h"

#include <algorithm>

namespace tolvaren {

// Two bytes per UTF-16 unit plus the terminator: "abc" takes 8. A present but empty text still
// takes 2, while no text takes 0.
std::uint32_t TextSlotBytes(const TextSlot& slot) {
  return slot ? static_cast<std::uint32_t>((slot->size() + 1) * 2) : 0;
}

std::uint32_t ConfigImage::TextTotal() const {
  std::uint32_t total = 0;
  for (const TextSlot& slot : texts) total += TextSlotBytes(slot);
  return total;
}

void ResetKeyTable(std::span<KeyAction, kKeyRecordCount> records) {
  std::fill(records.begin(), records.end(), KeyAction{});
  for (int slot = kFirstGKeySlot; slot < kFirstGKeySlot + kGKeySlotCount; ++slot) {
    records[static_cast<std::size_t>(slot)].aux = GKeyAux(slot);
  }
}

void ResetKeyTable(std::span<KeyAction, kKeySlotsPerPage> page) {
  std::fill(page.begin(), page.end(), KeyAction{});
  for (int slot = kFirstGKeySlot; slot < kFirstGKeySlot + kGKeySlotCount; ++slot) {
    page[static_cast<std::size_t>(slot)].aux = GKeyAux(slot);
  }
}

std::vector<std::uint8_t> PackTexts(ConfigImage& image) {
  const std::uint32_t total = image.TextTotal();
  std::vector<std::uint8_t> area(total, 0);
  std::uint32_t offset = 0;
  for (std::size_t r = 0; r < image.keys.size(); ++r) {
    KeyAction& record = image.keys[r];
    const std::uint32_t bytes = TextSlotBytes(image.texts[r]);
    const KeyActionType type = record.Type();
    if (type != KeyActionType::LaunchProgram && type != KeyActionType::TextBlock) continue;
    if (bytes == 0 || offset + bytes > total) {
      // An offset kept from elsewhere would point into another record's
      // text of this area; the end of the area reads back as no text.
      record.value = total;
      continue;
    }
    // Offsets stay even because each text adds an even count. The terminator is already there from
    // the zero fill: "ab" then "c" gives values 0 and 6 in 10 bytes.
    std::size_t at = offset & ~1u;
    for (const char16_t unit : *image.texts[r]) {
      area[at++] = static_cast<std::uint8_t>(unit & 0xFF);
      area[at++] = static_cast<std::uint8_t>(unit >> 8);
    }
    record.value = offset;
    offset += bytes;
  }
  return area;
}

}  // namespace tolvaren
