/*
 * Translates one key between its code, list index, device code, usage pair, virtual key and
 * display name, mostly through a table of 256 rows. That table and the virtual-key map are
 * constants built during compilation, so the functions share no changing state and need no set-up
 * call. From a code, RowOfCode gives the row directly; the way back is a scan from row 0, so the
 * lowest row wins where several share a value. Code 0 and row 0 stand for no key. Names are
 * reached through the same rows, with the text supplied by the caller's lookup.
 */
#include "keys/key_table.h"

#include <algorithm>

#include "files/language.h"
#include "files/text_format.h"
#include "files/text_keys.h"

namespace tolvaren {
namespace {

struct KeyEntry {
  // Must be below 512 so that RowOfCode yields a row. Two codes that reduce to the same row, such
  // as 0x0D3 and 0x153 (both 211), must not both be listed, since the later entry would overwrite
  // the earlier.
  KeyCode code;
  std::string_view englishName;
  std::string_view stringId;
  std::uint16_t listIndex;
  // May repeat: Pause and Break share 0x48. Its range also picks the usage page in
  // UsagePairOfCode, so a changed value can move a key to another page.
  std::uint8_t deviceCode;
};

// Every key of the table, in row order. The code decides the row. Row 182
// (0x136) repeats Right Shift; lookups by list index or device code find
// row 54 first.
constexpr KeyEntry kKeys[] = {
    {0x001, "Esc", "IDS_KEYBOARD_ESC", 37, 0x29},
    {0x002, "1", "IDS_KEYBOARD_1", 26, 0x1E},
    {0x003, "2", "IDS_KEYBOARD_2", 27, 0x1F},
    {0x004, "3", "IDS_KEYBOARD_3", 28, 0x20},
    {0x005, "4", "IDS_KEYBOARD_4", 29, 0x21},
    {0x006, "5", "IDS_KEYBOARD_5", 30, 0x22},
    {0x007, "6", "IDS_KEYBOARD_6", 31, 0x23},
    {0x008, "7", "IDS_KEYBOARD_7", 32, 0x24},
    {0x009, "8", "IDS_KEYBOARD_8", 33, 0x25},
    {0x00A, "9", "IDS_KEYBOARD_9", 34, 0x26},
    {0x00B, "0", "IDS_KEYBOARD_0", 35, 0x27},
    {0x00C, "-", "IDS_KEYBOARD_MINUS", 41, 0x2D},
    {0x00D, "=", "IDS_KEYBOARD_EQU", 42, 0x2E},
    {0x00E, "Backspace", "IDS_KEYBOARD_BS", 38, 0x2A},
    {0x00F, "Tab", "IDS_KEYBOARD_TAB", 39, 0x2B},
    {0x010, "Q", "IDS_KEYBOARD_Q", 16, 0x14},
    {0x011, "W", "IDS_KEYBOARD_W", 22, 0x1A},
    {0x012, "E", "IDS_KEYBOARD_E", 4, 0x08},
    {0x013, "R", "IDS_KEYBOARD_R", 17, 0x15},
    {0x014, "T", "IDS_KEYBOARD_T", 19, 0x17},
    {0x015, "Y", "IDS_KEYBOARD_Y", 24, 0x1C},
    {0x016, "U", "IDS_KEYBOARD_U", 20, 0x18},
    {0x017, "I", "IDS_KEYBOARD_I", 8, 0x0C},
    {0x018, "O", "IDS_KEYBOARD_O", 14, 0x12},
    {0x019, "P", "IDS_KEYBOARD_P", 15, 0x13},
    {0x01A, "[", "IDS_KEYBOARD_SB1", 43, 0x2F},
    {0x01B, "]", "IDS_KEYBOARD_SB2", 44, 0x30},
    {0x01C, "Enter", "IDS_KEYBOARD_ENTER", 36, 0x28},
    {0x01D, "Ctrl", "IDS_KEYBOARD_LCTRL", 98, 0xE0},
    {0x01E, "A", "IDS_KEYBOARD_A", 0, 0x04},
    {0x01F, "S", "IDS_KEYBOARD_S", 18, 0x16},
    {0x020, "D", "IDS_KEYBOARD_D", 3, 0x07},
    {0x021, "F", "IDS_KEYBOARD_F", 5, 0x09},
    {0x022, "G", "IDS_KEYBOARD_G", 6, 0x0A},
    {0x023, "H", "IDS_KEYBOARD_H", 7, 0x0B},
    {0x024, "J", "IDS_KEYBOARD_J", 9, 0x0D},
    {0x025, "K", "IDS_KEYBOARD_K", 10, 0x0E},
    {0x026, "L", "IDS_KEYBOARD_L", 11, 0x0F},
    {0x027, ";", "IDS_KEYBOARD_SEM", 46, 0x33},
    {0x028, "'", "IDS_KEYBOARD_QUOT", 47, 0x34},
    {0x029, "`", "IDS_KEYBOARD_AID1", 48, 0x35},
    {0x02A, "Shift", "IDS_KEYBOARD_LSHIFT", 99, 0xE1},
    {0x02B, "\\", "IDS_KEYBOARD_AV", 45, 0x31},
    {0x02C, "Z", "IDS_KEYBOARD_Z", 25, 0x1D},
    {0x02D, "X", "IDS_KEYBOARD_X", 23, 0x1B},
    {0x02E, "C", "IDS_KEYBOARD_C", 2, 0x06},
    {0x02F, "V", "IDS_KEYBOARD_V", 21, 0x19},
    {0x030, "B", "IDS_KEYBOARD_B", 1, 0x05},
    {0x031, "N", "IDS_KEYBOARD_N", 13, 0x11},
    {0x032, "M", "IDS_KEYBOARD_M", 12, 0x10},
    {0x033, ",", "IDS_KEYBOARD_COMMA", 49, 0x36},
    {0x034, ".", "IDS_KEYBOARD_PER", 50, 0x37},
    {0x035, "/", "IDS_KEYBOARD_VIR", 51, 0x38},
    {0x036, "Right Shift", "IDS_KEYBOARD_RSHIFT", 103, 0xE5},
    {0x037, "Num *", "IDS_KEYBOARD_S_AST", 81, 0x55},
    {0x038, "Alt", "IDS_KEYBOARD_LALT", 100, 0xE2},
    {0x039, "Space", "IDS_KEYBOARD_SPACE", 40, 0x2C},
    {0x03A, "Caps Lock", "IDS_KEYBOARD_CAPS", 78, 0x39},
    {0x03B, "F1", "IDS_KEYBOARD_F1", 52, 0x3A},
    {0x03C, "F2", "IDS_KEYBOARD_F2", 53, 0x3B},
    {0x03D, "F3", "IDS_KEYBOARD_F3", 54, 0x3C},
    {0x03E, "F4", "IDS_KEYBOARD_F4", 55, 0x3D},
    {0x03F, "F5", "IDS_KEYBOARD_F5", 56, 0x3E},
    {0x040, "F6", "IDS_KEYBOARD_F6", 57, 0x3F},
    {0x041, "F7", "IDS_KEYBOARD_F7", 58, 0x40},
    {0x042, "F8", "IDS_KEYBOARD_F8", 59, 0x41},
    {0x043, "F9", "IDS_KEYBOARD_F9", 60, 0x42},
    {0x044, "F10", "IDS_KEYBOARD_F10", 61, 0x43},
    {0x045, "Pause", "IDS_KEYBOARD_PAUSE", 65, 0x48},
    {0x046, "Scroll Lock", "IDS_KEYBOARD_SCROLL", 77, 0x47},
    {0x047, "Num 7", "IDS_KEYBOARD_S_7", 91, 0x5F},
    {0x048, "Num 8", "IDS_KEYBOARD_S_8", 92, 0x60},
    {0x049, "Num 9", "IDS_KEYBOARD_S_9", 93, 0x61},
    {0x04A, "Num -", "IDS_KEYBOARD_S_MINUS", 82, 0x56},
    {0x04B, "Num 4", "IDS_KEYBOARD_S_4", 88, 0x5C},
    {0x04C, "Num 5", "IDS_KEYBOARD_S_5", 89, 0x5D},
    {0x04D, "Num 6", "IDS_KEYBOARD_S_6", 90, 0x5E},
    {0x04E, "Num +", "IDS_KEYBOARD_S_PLUS", 83, 0x57},
    {0x04F, "Num 1", "IDS_KEYBOARD_S_1", 85, 0x59},
    {0x050, "Num 2", "IDS_KEYBOARD_S_2", 86, 0x5A},
    {0x051, "Num 3", "IDS_KEYBOARD_S_3", 87, 0x5B},
    {0x052, "Num 0", "IDS_KEYBOARD_S_0", 94, 0x62},
    {0x053, "Num .", "IDS_KEYBOARD_S_DEL", 95, 0x63},
    {0x054, "Sys Req", "IDS_KEYBOARD_SYSREQ", 0x8012, 0x00},
    {0x056, "K45", "IDS_KEYBOARD_K45", 96, 0x64},
    {0x057, "F11", "IDS_KEYBOARD_F11", 62, 0x44},
    {0x058, "F12", "IDS_KEYBOARD_F12", 63, 0x45},
    {0x064, "F13", "", 0x802D, 0x00},
    {0x070, "ROMA (133)", "IDS_KEYBOARD_ROMA", 0x8018, 0x88},
    {0x071, "KL", "IDS_KEYBOARD_KL", 0x8019, 0x91},
    {0x072, "KR", "IDS_KEYBOARD_KR", 0x801A, 0x90},
    {0x073, "K56", "IDS_KEYBOARD_K56", 0x8014, 0x87},
    {0x079, "CHG (132)", "IDS_KEYBOARD_CHG", 0x8017, 0x8A},
    {0x07B, "N-CHG (131)", "IDS_KEYBOARD_N_CHG", 0x8016, 0x8B},
    {0x07D, "K14", "IDS_KEYBOARD_K14", 0x8013, 0x89},
    {0x07E, "K107", "IDS_KEYBOARD_K107", 0x8015, 0x85},
    {0x110, "Prev Track", "MEDIA_PREV_TRACK_4", 0x8021, 0xD0},
    {0x119, "Next Track", "MEDIA_Next_TRACK_5", 0x8022, 0xD1},
    {0x11C, "Num Enter", "IDS_KEYBOARD_S_ENTER", 84, 0x58},
    {0x11D, "Right Ctrl", "IDS_KEYBOARD_RCTRL", 102, 0xE4},
    {0x120, "Mute", "MEDIA_MUTE_8", 0x8025, 0xCD},
    {0x121, "Calc", "MEDIA_CALC_17", 0x801C, 0xC4},
    {0x122, "Play/Pause", "MEDIA_PALY_PAUSE_2", 0x801F, 0xCE},
    {0x124, "Stop Play", "MEDIA_STOP_PALY_3", 0x8020, 0xCF},
    {0x12E, "V-", "MEDIA_V_LOW_6", 0x8024, 0xC1},
    {0x130, "V+", "MEDIA_V_ADD_7", 0x8023, 0xC0},
    {0x132, "WWW Home", "MEDIA_WWW_HOME_9", 0x8026, 0xC7},
    {0x135, "Num /", "IDS_KEYBOARD_S_VIR", 80, 0x54},
    {0x136, "Right Shift", "IDS_KEYBOARD_RSHIFT", 103, 0xE5},
    {0x137, "Print Screen", "IDS_KEYBOARD_PRINT", 64, 0x46},
    {0x138, "Right Alt", "IDS_KEYBOARD_RALT", 104, 0xE6},
    {0x145, "Num Lock", "IDS_KEYBOARD_NUM", 79, 0x53},
    {0x146, "Break", "IDS_KEYBOARD_BREAK", 66, 0x48},
    {0x147, "Home", "IDS_KEYBOARD_HOME", 69, 0x4A},
    {0x148, "\u2191", "IDS_KEYBOARD_UP", 73, 0x52},
    {0x149, "Page Up", "IDS_KEYBOARD_PAGE_UP", 71, 0x4B},
    {0x14B, "\u2190", "IDS_KEYBOARD_LEFT", 75, 0x50},
    {0x14D, "\u2192", "IDS_KEYBOARD_RIGHT", 76, 0x4F},
    {0x14F, "End", "IDS_KEYBOARD_END", 70, 0x4D},
    {0x150, "\u2193", "IDS_KEYBOARD_DOWN", 74, 0x51},
    {0x151, "Page Down", "IDS_KEYBOARD_PAGE_DOWN", 72, 0x4E},
    {0x152, "Insert", "IDS_KEYBOARD_INSERT", 67, 0x49},
    {0x153, "Delete", "IDS_KEYBOARD_DELETE", 68, 0x4C},
    {0x15B, "Win", "IDS_KEYBOARD_LWIN", 101, 0xE3},
    {0x15C, "Right Win", "IDS_KEYBOARD_RWIN", 105, 0xE7},
    {0x15D, "App", "IDS_KEYBOARD_APP", 97, 0x65},
    {0x15E, "Power", "IDS_KEYBOARD_POWER", 0x8001, 0x81},
    {0x15F, "Sleep", "IDS_KEYBOARD_SLEEP", 0x8002, 0x82},
    {0x161, "Roll Up", "IDS_KEYBOARD_ROLL_UP", 109, 0xF4},
    {0x162, "Roll Down", "IDS_KEYBOARD_ROLL_DOWN", 110, 0xF5},
    {0x163, "Wake", "IDS_KEYBOARD_WAKE", 0x8003, 0x83},
    {0x165, "WWW Search", "MEDIA_WWW_SEARCH_15", 0x802C, 0xC6},
    {0x166, "WWW Favorite", "MEDIA_WWW_FAVORITE_14", 0x802B, 0xCC},
    {0x167, "WWW Refresh", "MEDIA_WWW_REFRESH_10", 0x8027, 0xCB},
    {0x168, "WWW Stop", "MEDIA_WWW_STOP_11", 0x8028, 0xCA},
    {0x169, "WWW Forward", "MEDIA_WWW_FORWARD_13", 0x802A, 0xC9},
    {0x16A, "WWW Back", "MEDIA_WWW_BACK_12", 0x8029, 0xC8},
    {0x16B, "My PC", "MEDIA_MY_PC_16", 0x801B, 0xC5},
    {0x16C, "Mail", "MEDIA_MAIL_18", 0x801D, 0xC3},
    {0x16D, "Media Player", "MEDIA_PALYER_1", 0x801E, 0xC2},
    {0x16E, "Pan Left", "IDS_KEYBOARD_MOU_PANLEFT", 0x8005, 0x00},
    {0x16F, "Pan Right", "IDS_KEYBOARD_MOU_PANRIGHT", 0x8006, 0x00},
    {0x170, "Double Click", "IDS_KEYBOARD_MOU_DBCLICK", 0x8004, 0x00},
    {0x171, "Left Button", "IDS_KEYBOARD_MOU_LEFT", 106, 0xF1},
    {0x172, "Right Button", "IDS_KEYBOARD_MOU_RIGHT", 107, 0xF2},
    {0x173, "Middle Button", "IDS_KEYBOARD_MOU_MIDDLE", 108, 0xF3},
    {0x174, "Zoom-", "IDS_KEYBOARD_FUNC_ZOOMOUT", 0x8007, 0xD2},
    {0x175, "Zoom+", "IDS_KEYBOARD_FUNC_ZOOMIN", 0x8008, 0xD3},
    {0x176, "Copy", "IDS_KEYBOARD_FUNC_COPY", 0x8009, 0x00},
    {0x177, "Cut", "IDS_KEYBOARD_FUNC_CUT", 0x800A, 0x00},
    {0x178, "Paste", "IDS_KEYBOARD_FUNC_PASTE", 0x800B, 0x00},
    {0x179, "Minimize", "IDS_KEYBOARD_FUNC_MINI", 0x800C, 0x00},
    {0x17A, "Maximize", "IDS_KEYBOARD_FUNC_MAXI", 0x800D, 0x00},
    {0x17B, "Word", "IDS_KEYBOARD_FUNC_WORD", 0x800E, 0xD4},
    {0x17C, "Excel", "IDS_KEYBOARD_FUNC_EXCEL", 0x800F, 0xD5},
    {0x17D, "PowerPoint", "IDS_KEYBOARD_FUNC_POWERPOINT", 0x8010, 0x00},
    {0x17E, "Calendar", "IDS_KEYBOARD_FUNC_CALENDAR", 0x8011, 0x00},
};

// Spreads the entries over 256 rows. Rows without an entry keep KeyRow's defaults (empty names,
// kNoListIndex, device code 0), and the lookups rely on these to treat the row as having no key.
constexpr std::array<KeyRow, kKeyRowCount> BuildKeyTable() {
  std::array<KeyRow, kKeyRowCount> rows{};
  for (const KeyEntry& e : kKeys) {
    // Code 0x01E goes to row 30, and 0x15B = 347 goes to 347 - 128 = 219. The optional is read
    // unchecked; a code without a row would stop the constant evaluation and so the compilation.
    rows[static_cast<std::size_t>(*RowOfCode(e.code))] =
        KeyRow{e.englishName, e.stringId, e.listIndex, e.deviceCode};
  }
  return rows;
}

constexpr std::array<KeyRow, kKeyRowCount> kKeyTable = BuildKeyTable();

// Position carries meaning: entry 13 is 0x0E2 and belongs to device code 0xC0 + 13 = 0xCD, Mute.
// Inserting or reordering values would shift the keys behind them. Eighteen values are given and
// the other fourteen entries are zero.
constexpr std::array<std::uint16_t, 32> kMediaUsages = {
    0x0E9, 0x0EA, 0x183, 0x18A, 0x192, 0x194, 0x221, 0x223, 0x224,
    0x225, 0x226, 0x227, 0x22A, 0x0E2, 0x0CD, 0x0B7, 0x0B6, 0x0B5};

// Virtual-key code to row: the key with that code on a standard Windows
// keyboard, with the generic Shift/Ctrl/Alt taken as the left ones.
constexpr std::array<std::uint8_t, 256> BuildVirtualKeyRows() {
  std::array<std::uint8_t, 256> rows{};
  // Takes rows, not key codes: a row of 128 or more stands for code row + 128, so 198 is 0x146,
  // Break. Rows end at 255 and fit the byte, whereas a code such as 0x146 would be cut.
  auto set = [&rows](unsigned vk, int row) { rows[vk] = static_cast<std::uint8_t>(row); };
  set(0x03, 198);  // Cancel: Break
  set(0x08, 14);   // Backspace
  set(0x09, 15);   // Tab
  set(0x0C, 76);   // Clear: Num 5 without Num Lock
  set(0x0D, 28);   // Enter, never Num Enter
  set(0x10, 42);   // Shift
  set(0x11, 29);   // Ctrl
  set(0x12, 56);   // Alt
  set(0x13, 69);   // Pause
  set(0x14, 58);   // Caps Lock
  set(0x1B, 1);    // Esc
  set(0x20, 57);   // Space
  set(0x21, 201);  // Page Up
  set(0x22, 209);  // Page Down
  set(0x23, 207);  // End
  set(0x24, 199);  // Home
  set(0x25, 203);  // Left
  set(0x26, 200);  // Up
  set(0x27, 205);  // Right
  set(0x28, 208);  // Down
  set(0x2C, 183);  // Print Screen, not Sys Req
  set(0x2D, 210);  // Insert
  set(0x2E, 211);  // Delete
  set(0x30, 11);   // 0
  // Digit d is in row d + 1, so 0x39 gives row 10, the 9 key. Digit 0 follows 9 in row 11 and
  // breaks the pattern, hence its own line above.
  for (unsigned d = 1; d <= 9; ++d) set(0x30 + d, static_cast<int>(d) + 1);
  constexpr std::uint8_t kLetterRows[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                            49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (unsigned l = 0; l < 26; ++l) set(0x41 + l, kLetterRows[l]);
  set(0x5B, 219);  // Left Win
  set(0x5C, 220);  // Right Win
  set(0x5D, 221);  // App
  set(0x5F, 223);  // Sleep
  // Num 0 to Num 9 in digit order. The rows follow the pad from 7 8 9 down to 0, with Num - and
  // Num + in between, so a simple offset would not do.
  constexpr std::uint8_t kNumpadRows[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
  for (unsigned d = 0; d < 10; ++d) set(0x60 + d, kNumpadRows[d]);
  set(0x6A, 55);   // Num *
  set(0x6B, 78);   // Num +
  set(0x6D, 74);   // Num -
  set(0x6E, 83);   // Num .
  set(0x6F, 181);  // Num /
  for (unsigned f = 0; f < 10; ++f) set(0x70 + f, 59 + static_cast<int>(f));  // F1..F10
  set(0x7A, 87);   // F11
  set(0x7B, 88);   // F12
  set(0x7C, 100);  // F13
  set(0x8B, 210);  // Insert
  set(0x8C, 211);  // Delete
  set(0x90, 197);  // Num Lock
  set(0x91, 70);   // Scroll Lock
  set(0x9C, 212);  // empty rows: no key
  set(0x9D, 213);
  set(0xA0, 42);   // left Shift
  set(0xA1, 54);   // right Shift
  set(0xA2, 29);   // left Ctrl
  set(0xA3, 157);  // right Ctrl
  set(0xA4, 56);   // left Alt
  set(0xA5, 184);  // right Alt
  // Entry i is the row for virtual key 0xA6 + i. For instance 0xAD is entry 7, row 160, code
  // 0x120, Mute.
  constexpr std::uint8_t kBrowserMediaRows[18] = {234, 233, 231, 232, 229, 230, 178, 160, 174,
                                                  176, 153, 144, 164, 162, 236, 237, 235, 161};
  for (unsigned i = 0; i < 18; ++i) set(0xA6 + i, kBrowserMediaRows[i]);
  set(0xBA, 39);   // ;
  set(0xBB, 13);   // =
  set(0xBC, 51);   // ,
  set(0xBD, 12);   // -
  set(0xBE, 52);   // .
  set(0xBF, 53);   // /
  set(0xC0, 41);   // `
  set(0xC1, 115);  // K56
  set(0xC2, 126);  // K107
  set(0xD1, 225);  // Roll Up
  set(0xD2, 226);  // Roll Down
  set(0xDB, 26);   // [
  set(0xDC, 43);   // backslash
  set(0xDD, 27);   // ]
  set(0xDE, 40);   // '
  set(0xE2, 86);   // K45
  set(0xE9, 113);  // KL
  set(0xEB, 123);  // N-CHG
  return rows;
}

constexpr std::array<std::uint8_t, 256> kVirtualKeyRows = BuildVirtualKeyRows();

// Modifier byte bit i belongs to kModifierCodes[i].
constexpr std::array<KeyCode, 8> kModifierCodes = {key::kLeftCtrl,  key::kLeftShift,
                                                   key::kLeftAlt,   key::kLeftWin,
                                                   key::kRightCtrl, key::kRightShift,
                                                   key::kRightAlt,  key::kRightWin};

// The first row whose column matches, as a code; 0 when none.
template <typename Match>
KeyCode FirstCodeWhere(Match match) {
  // Ascending order is the tie-break. Device code 0x48 is met at row 69 (Pause) before row 198
  // (Break), and list index 103 at row 54 before row 182.
  for (int row = 0; row < kKeyRowCount; ++row) {
    if (match(kKeyTable[static_cast<std::size_t>(row)])) return CodeOfRow(row);
  }
  return key::kNone;
}

// Calling an empty std::function throws std::bad_function_call, so an absent lookup is tested
// first and gives an empty text, as an empty id does.
std::string TextOrEmpty(std::string_view stringId, const LangLookup& lookup) {
  if (stringId.empty() || !lookup) return {};
  return lookup(stringId);
}

}  // namespace

const std::array<KeyRow, kKeyRowCount>& KeyTable() { return kKeyTable; }

// A non-null result does not prove that a key exists: 0x055 has a row, but an empty one, so
// callers that need a key must also ask HasKey. The pointer stays valid for the whole run.
const KeyRow* RowOf(KeyCode code) {
  const std::optional<int> row = RowOfCode(code);
  return row ? &kKeyTable[static_cast<std::size_t>(*row)] : nullptr;
}

std::uint16_t ListIndexOfCode(KeyCode code) {
  const KeyRow* row = RowOf(code);
  return row ? row->listIndex : kNoListIndex;
}

KeyCode CodeOfListIndex(std::uint16_t listIndex) {
  return FirstCodeWhere([listIndex](const KeyRow& r) { return r.listIndex == listIndex; });
}

const std::array<std::uint16_t, 32>& MediaUsageTable() { return kMediaUsages; }

// The table stores no page, so the page follows from the range of the device code. A code without
// a row or without a device code gives the zero pair.
UsagePair UsagePairOfCode(KeyCode code) {
  const KeyRow* row = RowOf(code);
  const std::uint8_t device = row ? row->deviceCode : 0;
  if (device == 0 || device == 0xFF) return {usage_page::kNone, 0};
  // Power, Sleep and Wake. The range tests must precede the final return, which takes whatever is
  // left, media codes included: Mute becomes the keyboard pair {7, 0xCD}, not a consumer pair.
  if (device >= 0x81 && device <= 0x83) return {usage_page::kGenericDesktop, device};
  if (device >= 0xF1 && device <= 0xF8) return {usage_page::kMouse, device};
  return {usage_page::kKeyboard, device};
}

// Turns the pair into a device code, then scans the table for it. The device stays 0 for a page
// without a case, the mouse page among them.
KeyCode CodeOfUsagePair(UsagePair pair) {
  unsigned device = 0;
  switch (pair.page) {
    case usage_page::kKeyboard:
      device = pair.usage;
      break;
    case usage_page::kGenericDesktop:
      device = (pair.usage >= 0x81 && pair.usage <= 0x83) ? pair.usage : 0;
      break;
    case usage_page::kConsumer: {
      const auto it = std::find(kMediaUsages.begin(), kMediaUsages.end(), pair.usage);
      // Usage 0 must be refused although find succeeds for it: the first zero entry is 18, which
      // would give 0xC0 + 18 = 0xD2, the device code of Zoom-.
      if (pair.usage != 0 && it != kMediaUsages.end()) {
        // Consumer Mute, 0x0E2, is entry 13, so the device code is 0xCD and the result 0x120.
        // UsagePairOfCode would turn that code into a keyboard pair, not back into this one.
        device = 0xC0 + static_cast<unsigned>(it - kMediaUsages.begin());
      }
      break;
    }
    default:
      break;
  }
  if (device == 0 || device > 0xFF) return key::kNone;
  return FirstCodeWhere([device](const KeyRow& r) { return r.deviceCode == device; });
}

std::uint8_t KeyboardUsageOfCode(KeyCode code) {
  const UsagePair pair = UsagePairOfCode(code);
  return pair.page == usage_page::kKeyboard ? static_cast<std::uint8_t>(pair.usage) : 0;
}

// Can return a code whose row is empty: 0x9C leads to row 212 and code 0x154. A non-zero result is
// therefore no proof of a key.
KeyCode CodeOfVirtualKey(unsigned virtualKey) {
  if (virtualKey > 0xFF) return key::kNone;
  const int row = kVirtualKeyRows[virtualKey];
  return row == 0 ? key::kNone : CodeOfRow(row);
}

KeyCode CodeOfKeyMessage(unsigned virtualKey, std::uint32_t lParam) {
  // Nine bits are kept so that the extended flag, bit 24, lands on 0x100, which sets the second
  // half of the key codes apart: scan 0x1C is Enter, and with the flag 0x11C is Num Enter.
  const auto scan = static_cast<KeyCode>((lParam >> 16) & 0x1FF);
  KeyCode code = scan;
  // The flag is masked out here, so an extended message with scan byte 0 still falls back on the
  // virtual key. Virtual key 0xFF keeps its scan value.
  if (virtualKey != 0xFF && (scan & 0xFF) == 0) code = CodeOfVirtualKey(virtualKey);
  // Runs after the fallback so that it also catches codes from the virtual-key map: virtual key
  // 0x03 gives Break, 0x146, and leaves as Pause, 0x045.
  switch (code) {
    case key::kSysReq: return key::kPrintScreen;
    case key::kRightShiftExtended: return key::kRightShift;
    case key::kBreak: return key::kPause;
    default: return code;
  }
}

// Sys Req is listed beside Print Screen because a code need not come from CodeOfKeyMessage, which
// merges the two; CodeOfListIndex(0x8012) still yields Sys Req.
bool IsReleaseOnlyKey(KeyCode code) {
  return code == key::kSysReq || code == key::kKL || code == key::kKR ||
         code == key::kPrintScreen;
}

// Reports one key even when several bits are set, and the lowest bit wins: 0x22 holds bits 1 and 5
// and gives the left Shift.
KeyCode CodeOfModifierByte(std::uint8_t modifiers) {
  for (std::size_t bit = 0; bit < kModifierCodes.size(); ++bit) {
    if (modifiers & (1u << bit)) return kModifierCodes[bit];
  }
  return key::kNone;
}

// Compares exact codes, not rows or device codes, so 0x036 gives 0x20 but its repeat 0x136 gives
// 0.
std::uint8_t ModifierBitOfCode(KeyCode code) {
  for (std::size_t bit = 0; bit < kModifierCodes.size(); ++bit) {
    if (kModifierCodes[bit] == code) return static_cast<std::uint8_t>(1u << bit);
  }
  return 0;
}

LangLookup LangTextsOf(int languageIndex) {
  // The index is captured by value, so the lookup can outlive this call. GetLangText runs at each
  // lookup, not when the function object is made.
  return [languageIndex](std::string_view key) { return GetLangText(key, languageIndex); };
}

std::string NameOfListIndex(std::uint16_t listIndex, const LangLookup& lookup) {
  // Code 0 (no row found) is row 0, which has no string id.
  const KeyCode code = CodeOfListIndex(listIndex);
  // Reading the optional unchecked holds because CodeOfListIndex returns 0 or a CodeOfRow value,
  // at most 255 + 128 = 383, and such codes have rows.
  return TextOrEmpty(kKeyTable[static_cast<std::size_t>(*RowOfCode(code))].stringId, lookup);
}

std::string NameOfCode(KeyCode code, const LangLookup& lookup) {
  const KeyRow* row = RowOf(code);
  std::string name = row ? TextOrEmpty(row->stringId, lookup) : std::string();
  // Both signs of a missing text lead to the fallback, as does a code without a row, whose name
  // starts out empty. Without a lookup the fallback pattern is empty too.
  if (name.empty() || name == kMissingText) {
    name = FormatText(lookup ? lookup(text::kUnknownKey.key) : std::string(), {static_cast<unsigned>(code)});
  }
  return name;
}

}  // namespace tolvaren
