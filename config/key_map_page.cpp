/*
 * Translates between key assignments and the three-byte entries of the keyboard's key-map pages.
 * The default matrix drives both directions: its entry at a position tells which key sits there
 * and so which record belongs to it. Encoding replaces the entries of assigned keys in a copy of
 * the matrix, and decoding turns differences from the matrix back into records. Both must
 * therefore use the same matrix. The current one is shared between threads behind a mutex and
 * handed out as a copy.
 */
#include "config/key_map_page.h"

#include <algorithm>
#include <mutex>

#include "config/config_image.h"
#include "keys/key_table.h"

namespace tolvaren {
namespace {

// A Media record stores its index into this table, also in profile files, so reordering the rows
// would change the meaning of existing assignments.
constexpr std::array<MediaEntry, kMediaCount> kMediaTable = {{
    {365, 0x0183}, {290, 0x00CD}, {292, 0x00B7}, {272, 0x00B6}, {281, 0x00B5}, {302, 0x00EA},
    {304, 0x00E9}, {288, 0x00E2}, {306, 0x0223}, {359, 0x0227}, {360, 0x0226}, {362, 0x0224},
    {361, 0x0225}, {358, 0x022A}, {357, 0x0221}, {363, 0x0194}, {289, 0x0192}, {364, 0x018A},
}};

constexpr KeyMapPage BuildBuiltInMatrix() {
  // Positions 0..62; the rest are 00 00 00.
  constexpr std::uint8_t kEntries[63][3] = {
      {5, 0, 0},    {5, 0, 0},    {5, 0, 0},    {5, 0, 0},    {5, 0, 0},    {5, 0, 0},    {0, 0, 0},
      {0, 0, 0},    {2, 2, 0x29}, {2, 2, 0x35}, {2, 2, 0x2B}, {2, 2, 0x39}, {2, 1, 0x02}, {2, 1, 0x01},
      {0, 0, 0},    {0, 0, 0},    {2, 2, 0x3A}, {2, 2, 0x1E}, {2, 2, 0x14}, {2, 2, 0x04}, {2, 2, 0x1D},
      {2, 1, 0x08}, {0, 0, 0},    {0, 0, 0},    {2, 2, 0x3B}, {2, 2, 0x1F}, {2, 2, 0x1A}, {2, 2, 0x16},
      {2, 2, 0x1B}, {2, 1, 0x04}, {0, 0, 0},    {0, 0, 0},    {2, 2, 0x3C}, {2, 2, 0x20}, {2, 2, 0x08},
      {2, 2, 0x07}, {2, 2, 0x06}, {2, 2, 0x2C}, {2, 2, 0x46}, {0, 0, 0},    {2, 2, 0x3D}, {2, 2, 0x21},
      {2, 2, 0x15}, {2, 2, 0x09}, {2, 2, 0x19}, {2, 1, 0x40}, {2, 2, 0x47}, {0, 0, 0},    {2, 2, 0x3E},
      {2, 2, 0x22}, {2, 2, 0x17}, {2, 2, 0x0A}, {2, 2, 0x05}, {5, 2, 0x02}, {2, 2, 0x2E}, {0, 0, 0},
      {2, 2, 0x3F}, {2, 2, 0x23}, {2, 2, 0x1C}, {2, 2, 0x0B}, {2, 2, 0x11}, {2, 2, 0x65}, {2, 2, 0x48},
  };
  KeyMapPage page{};
  for (std::size_t i = 0; i < 63; ++i) {
    for (std::size_t b = 0; b < 3; ++b) page[i * 3 + b] = kEntries[i][b];
  }
  return page;
}

constexpr KeyMapPage kBuiltInMatrix = BuildBuiltInMatrix();

// Guards gCurrentMatrix. Readers get a copy, so a new matrix stored during an encode cannot mix
// into the page being built.
std::mutex gMatrixMutex;
KeyMapPage gCurrentMatrix = kBuiltInMatrix;

constexpr std::uint8_t kWheelUp = 0x01;
constexpr std::uint8_t kWheelDown = 0xFF;

// The mouse key of an 01 entry, 0 when the entry is not one of the five.
KeyCode MouseKeyOf(std::uint8_t b1, std::uint8_t b2) {
  if (b1 == 0x01) {
    if (b2 == 0x01) return key::kMouseLeft;
    if (b2 == 0x02) return key::kMouseRight;
    if (b2 == 0x04) return key::kMouseMiddle;
  } else if (b1 == 0x05) {
    if (b2 == kWheelUp) return key::kWheelUp;
    if (b2 == kWheelDown) return key::kWheelDown;
  }
  return key::kNone;
}

// The low byte comes first: b1 0x83 and b2 0x01 give usage 0x0183.
std::uint16_t Usage16(PageEntry e) { return static_cast<std::uint16_t>(e.b1 | (e.b2 << 8)); }

// Default and LaunchProgram leave the position with its factory entry, passed in as unchanged.
// TextBlock, Disabled and unknown types give the zero entry, which makes the key do nothing.
PageEntry EntryOfKeyAction(const KeyAction& action, const MacroList& macros, PageEntry unchanged) {
  switch (action.Type()) {
    case KeyActionType::Default:
    case KeyActionType::LaunchProgram:
      return unchanged;
    case KeyActionType::Key:
      // A value that does not fit a key code becomes no key instead of being cut down to the code
      // of another one.
      return EntryOfKey(action.value <= 0xFFFF ? static_cast<KeyCode>(action.value) : key::kNone);
    case KeyActionType::PlayMacro:
      // The entry carries the macro's position in the list, not its id, so the page has to be
      // encoded with the same macro list that goes to the keyboard.
      return {entry_kind::kMacro, 0x01, static_cast<std::uint8_t>(MacroPosition(macros, action.value))};
    case KeyActionType::StopMacro:
      return {entry_kind::kMacro, 0x02, 0x00};
    case KeyActionType::Media: {
      if (action.value >= kMediaCount) return {};  // not a media key: nothing
      const std::uint16_t usage = kMediaTable[action.value].usage;
      return {entry_kind::kConsumer, static_cast<std::uint8_t>(usage & 0xFF),
              static_cast<std::uint8_t>(usage >> 8)};
    }
    case KeyActionType::Function:
      return {entry_kind::kMacro, 0x05, static_cast<std::uint8_t>(action.value & 0xFF)};
    case KeyActionType::Disabled:
    case KeyActionType::TextBlock:
    default:
      return {};
  }
}

}  // namespace

// There is no range check here: position must be 0 to 125. Position 19, for example, is bytes 57
// to 59.
PageEntry EntryAt(const KeyMapPage& page, int position) {
  const auto i = static_cast<std::size_t>(position) * 3;
  return {page[i], page[i + 1], page[i + 2]};
}

void SetEntryAt(KeyMapPage& page, int position, PageEntry entry) {
  const auto i = static_cast<std::size_t>(position) * 3;
  page[i] = entry.kind;
  page[i + 1] = entry.b1;
  page[i + 2] = entry.b2;
}

const std::array<MediaEntry, kMediaCount>& MediaTable() { return kMediaTable; }

int MediaIndexOfUsage(std::uint16_t usage) {
  const auto it = std::find_if(kMediaTable.begin(), kMediaTable.end(),
                               [usage](const MediaEntry& m) { return m.usage == usage; });
  return it == kMediaTable.end() ? -1 : static_cast<int>(it - kMediaTable.begin());
}

KeyCode DecodeMatrixEntry(PageEntry e) {
  switch (e.kind) {
    case entry_kind::kMouse:
      return MouseKeyOf(e.b1, e.b2);
    case entry_kind::kKeyboard:
      // With any other b1, the second byte is read as a modifier mask. A caller that must refuse
      // unknown forms has to check b1 first, as DecodeKeyMapPage does.
      if (e.b1 == 0x02) return CodeOfUsagePair({usage_page::kKeyboard, e.b2});
      return CodeOfModifierByte(e.b2);
    case entry_kind::kConsumer:
      return CodeOfUsagePair({usage_page::kConsumer, Usage16(e)});
    case entry_kind::kSystem:
      return CodeOfUsagePair({usage_page::kGenericDesktop, Usage16(e)});
    case entry_kind::kGKey:
      // G keys are numbered from 1 in the entry: 1 gives code 512, the first G key, and 18 gives
      // 529.
      return e.b1 == 0xA2 ? static_cast<KeyCode>(511 + e.b2) : key::kNone;
    default:
      return key::kNone;
  }
}

PageEntry ModifierOrMouseEntry(KeyCode code) {
  if (const std::uint8_t bit = ModifierBitOfCode(code)) return {entry_kind::kKeyboard, 0x01, bit};
  switch (code) {
    case key::kMouseLeft: return {entry_kind::kMouse, 0x01, 0x01};
    case key::kMouseRight: return {entry_kind::kMouse, 0x01, 0x02};
    case key::kMouseMiddle: return {entry_kind::kMouse, 0x01, 0x04};
    case key::kWheelUp: return {entry_kind::kMouse, 0x05, kWheelUp};
    case key::kWheelDown: return {entry_kind::kMouse, 0x05, kWheelDown};
    default: return {};
  }
}

PageEntry EntryOfKey(KeyCode code) {
  // Modifiers and mouse keys have forms of their own and are tried first; kind 0 means an ordinary
  // key, sent by its keyboard usage.
  const PageEntry special = ModifierOrMouseEntry(code);
  if (special.kind != entry_kind::kNone) return special;
  return {entry_kind::kKeyboard, 0x02, KeyboardUsageOfCode(code)};
}

const KeyMapPage& BuiltInDefaultMatrix() { return kBuiltInMatrix; }

KeyMapPage CurrentDefaultMatrix() {
  const std::lock_guard lock(gMatrixMutex);
  return gCurrentMatrix;
}

void SetCurrentDefaultMatrix(const KeyMapPage& matrix) {
  const std::lock_guard lock(gMatrixMutex);
  gCurrentMatrix = matrix;
}

KeyMapPage EncodeKeyMapPage(std::span<const KeyAction, kKeyRecordCount> records,
                            const MacroList& macros, int page, const KeyMapPage& defaultMatrix) {
  // Starting from the matrix keeps positions without a key intact. In the built-in matrix,
  // position 19 is 02 02 04, the A key; if its record is Media index 5, usage 0x00EA, the position
  // becomes 03 EA 00.
  KeyMapPage out = defaultMatrix;
  for (int position = 0; position < kKeyPositionCount; ++position) {
    const PageEntry factory = EntryAt(defaultMatrix, position);
    const std::optional<int> slot = KeySlotOfCode(DecodeMatrixEntry(factory));
    if (!slot || *slot == 0) continue;  // no key here: sent as the matrix has it
    const KeyAction& action = records[static_cast<std::size_t>(RecordNumber(page, *slot))];
    SetEntryAt(out, position, EntryOfKeyAction(action, macros, factory));
  }
  return out;
}

// Not every assignment survives the way to the keyboard and back. LaunchProgram is sent as the
// factory entry and returns as Default, and TextBlock is sent as zeros and returns as Disabled.
void DecodeKeyMapPage(const KeyMapPage& page, const KeyMapPage& defaultMatrix,
                      std::span<KeyAction, kKeySlotsPerPage> records) {
  ResetKeyTable(records);
  for (int position = 0; position < kKeyPositionCount; ++position) {
    const PageEntry e = EntryAt(page, position);
    const PageEntry factory = EntryAt(defaultMatrix, position);
    // An entry equal to the factory one means Default, which the reset above has already set.
    if (e == factory) continue;
    const std::optional<int> slot = KeySlotOfCode(DecodeMatrixEntry(factory));
    if (!slot || *slot == 0) continue;
    KeyAction& record = records[static_cast<std::size_t>(*slot)];
    // A changed entry starts as Disabled and keeps that unless a case below recognises it. aux is
    // not touched, so G-key records keep their code, and a macro's cycle count is not recovered
    // from the page.
    record.SetType(KeyActionType::Disabled);
    record.value = 0;
    auto assign = [&record](KeyActionType type, std::uint32_t value) {
      record.SetType(type);
      record.value = value;
    };
    switch (e.kind) {
      case entry_kind::kMacro:
        // Macros read back are identified by position plus one: position byte 2 becomes macro id
        // 3.
        if (e.b1 == 0x01) assign(KeyActionType::PlayMacro, e.b2 + 1u);
        else if (e.b1 == 0x02) assign(KeyActionType::StopMacro, 0);
        else if (e.b1 == 0x05) assign(KeyActionType::Function, e.b2);
        break;
      case entry_kind::kConsumer:
        // A usage outside the media table leaves the key Disabled; 03 EA 00 is found at index 5.
        if (const int index = MediaIndexOfUsage(Usage16(e)); index >= 0) {
          assign(KeyActionType::Media, static_cast<std::uint32_t>(index));
        }
        break;
      case entry_kind::kMouse:
      case entry_kind::kKeyboard:
        // Unknown mouse forms, usages no key has and empty modifier masks stay Disabled.
        if (e.kind == entry_kind::kKeyboard && e.b1 != 0x01 && e.b1 != 0x02) break;
        if (const KeyCode code = DecodeMatrixEntry(e)) assign(KeyActionType::Key, code);
        break;
      default:
        break;
    }
  }
}

}  // namespace tolvaren
