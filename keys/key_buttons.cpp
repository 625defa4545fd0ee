/*
 * Ties the picture's key buttons and Fn to key codes and grid positions through one fixed table,
 * and answers lookups in both directions. A position is resolved by index in kControlIdAt, which
 * is built from that table at compile time, and the control id found there leads to the row by a
 * linear search. The nine G buttons have no rows because they share position 125, so the lookups
 * that accept them test for them before turning to the table.
 */
#include "keys/key_buttons.h"

#include <algorithm>

namespace tolvaren {
namespace {

// Position is row x 21 + column: left Shift at 84 opens row 4, and the step from 12 to 14 leaves
// column 13 of row 0 without a key. Rows ascend by position, an order KeyButtons() passes on to
// its callers.
constexpr KeyButton kKeyButtons[] = {
    // grid row 0
    {1022, 0x001, 0}, {1010, 0x03B, 1}, {1011, 0x03C, 2}, {1012, 0x03D, 3},
    {1013, 0x03E, 4}, {1014, 0x03F, 5}, {1015, 0x040, 6}, {1023, 0x041, 7},
    {1024, 0x042, 8}, {1025, 0x043, 9}, {1026, 0x044, 10}, {1027, 0x057, 11},
    {1028, 0x058, 12}, {1091, 0x137, 14}, {1092, 0x046, 15}, {1093, 0x045, 16},
    // grid row 1
    {1029, 0x029, 21}, {1030, 0x002, 22}, {1031, 0x003, 23}, {1032, 0x004, 24},
    {1033, 0x005, 25}, {1034, 0x006, 26}, {1035, 0x007, 27}, {1036, 0x008, 28},
    {1037, 0x009, 29}, {1038, 0x00A, 30}, {1039, 0x00B, 31}, {1040, 0x00C, 32},
    {1041, 0x00D, 33}, {1043, 0x00E, 34}, {1094, 0x152, 35}, {1095, 0x147, 36},
    {1096, 0x149, 37}, {1104, 0x145, 38}, {1105, 0x135, 39}, {1106, 0x037, 40},
    {1107, 0x04A, 41},
    // grid row 2
    {1056, 0x00F, 42}, {1044, 0x010, 43}, {1045, 0x011, 44}, {1046, 0x012, 45},
    {1047, 0x013, 46}, {1048, 0x014, 47}, {1049, 0x015, 48}, {1050, 0x016, 49},
    {1051, 0x017, 50}, {1052, 0x018, 51}, {1053, 0x019, 52}, {1054, 0x01A, 53},
    {1055, 0x01B, 54}, {1042, 0x02B, 55}, {1097, 0x153, 56}, {1098, 0x14F, 57},
    {1099, 0x151, 58}, {1108, 0x047, 59}, {1109, 0x048, 60}, {1110, 0x049, 61},
    {1111, 0x04E, 62},
    // grid row 3
    {1069, 0x03A, 63}, {1058, 0x01E, 64}, {1059, 0x01F, 65}, {1060, 0x020, 66},
    {1061, 0x021, 67}, {1062, 0x022, 68}, {1063, 0x023, 69}, {1064, 0x024, 70},
    {1065, 0x025, 71}, {1066, 0x026, 72}, {1067, 0x027, 73}, {1068, 0x028, 74},
    {1070, 0x01C, 76}, {1112, 0x04B, 80}, {1113, 0x04C, 81}, {1114, 0x04D, 82},
    // grid row 4
    {1082, 0x02A, 84}, {1071, 0x02C, 86}, {1072, 0x02D, 87}, {1073, 0x02E, 88},
    {1074, 0x02F, 89}, {1075, 0x030, 90}, {1076, 0x031, 91}, {1077, 0x032, 92},
    {1078, 0x033, 93}, {1079, 0x034, 94}, {1080, 0x035, 95}, {1081, 0x036, 97},
    {1103, 0x148, 99}, {1115, 0x04F, 101}, {1116, 0x050, 102}, {1117, 0x051, 103},
    {1118, 0x11C, 104},
    // grid row 5
    {1083, 0x01D, 105}, {1084, 0x15B, 106}, {1085, 0x038, 107}, {1090, 0x039, 108},
    {1086, 0x138, 109}, {kFnControlId, 0, kFnPosition}, {1088, 0x15D, 111},
    {1087, 0x15C, 112}, {1089, 0x11D, 113}, {1100, 0x14B, 119}, {1101, 0x150, 120},
    {1102, 0x14D, 121}, {1120, 0x052, 123}, {1119, 0x053, 124},
};

// The control id of each position's key button, 0 where there is none.
constexpr std::array<int, kKeyPositionCount> kControlIdAt = [] {
  // Zero can mark an empty place because no button has control id 0. A position outside the array
  // would stop the build, but of two rows with the same position the later would silently win.
  std::array<int, kKeyPositionCount> ids{};
  for (const KeyButton& button : kKeyButtons) ids[static_cast<std::size_t>(button.position)] = button.controlId;
  return ids;
}();
static_assert(kControlIdAt[kGButtonPosition] == 0, "the G keys' position is theirs alone");

// KeyPosition wraps a plain int, so callers must test this before casting the value to an index;
// -1 would become a huge one.
bool OnTheKeyboard(KeyPosition position) { return position.value >= 0 && position.value < kKeyPositionCount; }

}  // namespace

std::span<const KeyButton> KeyButtons() { return kKeyButtons; }

const KeyButton* KeyButtonAt(KeyPosition position) {
  if (!OnTheKeyboard(position) || kControlIdAt[static_cast<std::size_t>(position.value)] == 0) return nullptr;
  return KeyButtonOfControl(kControlIdAt[static_cast<std::size_t>(position.value)]);
}

std::optional<KeyPosition> KeyPositionOfControl(int controlId) {
  if (GNumberOfButton(controlId) != 0) return kGKeysPosition;
  if (const KeyButton* button = KeyButtonOfControl(controlId)) return KeyPosition{button->position};
  return std::nullopt;
}

std::span<const int> ControlIdsAt(KeyPosition position) {
  // Must come first: kControlIdAt holds 0 at 125, so the next test would return an empty span for
  // the G keys.
  if (position == kGKeysPosition) return kGButtonControlIds;
  if (!OnTheKeyboard(position) || kControlIdAt[static_cast<std::size_t>(position.value)] == 0) return {};
  // A one-element view into the static table, valid after the call returns.
  return std::span<const int>(&kControlIdAt[static_cast<std::size_t>(position.value)], 1);
}

const KeyButton* KeyButtonOfControl(int controlId) {
  const auto it = std::find_if(std::begin(kKeyButtons), std::end(kKeyButtons),
                               [controlId](const KeyButton& b) { return b.controlId == controlId; });
  return it == std::end(kKeyButtons) ? nullptr : &*it;
}

int GNumberOfButton(int controlId) {
  const auto it = std::find(kGButtonControlIds.begin(), kGButtonControlIds.end(), controlId);
  // List index plus one, so 1004 gives 5 and 1140 gives 6; reordering the id list would renumber
  // the G keys.
  return it == kGButtonControlIds.end() ? 0 : static_cast<int>(it - kGButtonControlIds.begin()) + 1;
}

int PositionOfKeyButton(int controlId) {
  if (GNumberOfButton(controlId) != 0) return kGButtonPosition;
  const KeyButton* button = KeyButtonOfControl(controlId);
  // 0 is also the position of Esc (1022); KeyPositionOfControl tells the two cases apart.
  return button ? button->position : 0;
}

KeyCode CodeOfKeyButton(int controlId) {
  const KeyButton* button = KeyButtonOfControl(controlId);
  return button ? button->code : key::kNone;
}

}  // namespace tolvaren
