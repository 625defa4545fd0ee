#pragma once
// The keyboard's key positions and the key buttons of the keyboard picture.
//
// The keyboard addresses its per-key memory (key maps, default matrix, per-key
// colours) by position 0..125 = grid row x 21 + column on a 6 x 21 grid.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "keys/key_code.h"

namespace tolvaren {

inline constexpr int kGridRows = 6;
inline constexpr int kGridColumns = 21;
inline constexpr int kKeyPositionCount = kGridRows * kGridColumns;  // 126

struct KeyButton {
  int controlId;
  KeyCode code;  // 0 for Fn, which has a position but no key code
  int position;

  constexpr int GridRow() const { return position / kGridColumns; }
  constexpr int GridColumn() const { return position % kGridColumns; }
};

// The 104 key buttons of the picture plus Fn, in position order.
std::span<const KeyButton> KeyButtons();

inline constexpr int kFnControlId = 1174;
// D1..D6: shown instead of F1..F4 while the picture is flipped; they have no
// key code or position.
inline constexpr int kFirstExtraKeyId = 1016;
inline constexpr int kExtraKeyCount = 6;
inline constexpr int kFnPosition = 110;
// G1..G9 buttons (bank chosen elsewhere); they have no position of their own.
inline constexpr std::array<int, 9> kGButtonControlIds = {1000, 1001, 1002, 1003, 1004,
                                                          1140, 1141, 1142, 1143};
inline constexpr int kGButtonPosition = 125;

// A place of the keyboard's per-key memory, 0..kKeyPositionCount-1: what the
// lighting and its preview call a key. The G keys share one.
struct KeyPosition {
  int value = 0;
  friend constexpr auto operator<=>(KeyPosition, KeyPosition) = default;
};
inline constexpr KeyPosition kGKeysPosition{kGButtonPosition};

// The key button at a position; nullptr for the G keys' position and for
// positions no key has.
const KeyButton* KeyButtonAt(KeyPosition position);
// The position a key, G or Fn button shows; none for other controls.
std::optional<KeyPosition> KeyPositionOfControl(int controlId);
// The buttons that show a position: its key button, the nine G buttons, or none.
std::span<const int> ControlIdsAt(KeyPosition position);

// The key button of a control id, nullptr for other controls (G buttons too).
const KeyButton* KeyButtonOfControl(int controlId);
// 0..125: G buttons give 125, unknown controls 0.
int PositionOfKeyButton(int controlId);
// 0 for controls outside the key button table.
KeyCode CodeOfKeyButton(int controlId);
// The G number 1..9 of a G button, 0 for other controls.
int GNumberOfButton(int controlId);

}  // namespace tolvaren
