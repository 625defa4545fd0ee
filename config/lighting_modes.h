#pragma once
// What each lighting mode lets the user set. The lighting panel shows the
// controls of these traits only, and tolvarenctl refuses the other fields.
#include <array>
#include <cstddef>
#include <string_view>

namespace tolvaren {

// How a mode's direction byte reads.
enum class DirectionKind {
  None,
  LeftRight,     // kDirectionFirst: to the left
  UpDown,        // kDirectionFirst: upward
  SpreadGather,  // kDirectionFirst: spreading out from the pressed key
};

// Which colour setting a mode takes: one colour with the multicolour flag,
// kept in the record's colour and multicolour bytes either way. The panel
// shows set B at a place of its own.
enum class ColourSet {
  None,
  A,
  B,
};

struct LightingModeTraits {
  bool brightness = false;
  bool speed = false;
  DirectionKind direction = DirectionKind::None;
  ColourSet colour = ColourSet::None;
  bool fourColour = false;     // red, yellow, green or blue
  bool perKeyColours = false;  // the per-key custom mode

  bool HasDirection() const { return direction != DirectionKind::None; }
  bool HasColour() const { return colour != ColourSet::None; }
  friend constexpr bool operator==(const LightingModeTraits&, const LightingModeTraits&) = default;
};

namespace lighting_modes_detail {

inline constexpr std::size_t kKnownModes = 21;  // mode numbers 0..20

constexpr std::array<LightingModeTraits, kKnownModes> MakeTable() {
  constexpr LightingModeTraits kPlain{true, false};
  constexpr LightingModeTraits kMoving{true, true};
  std::array<LightingModeTraits, kKnownModes> table{};
  for (int mode : {1, 2, 3, 5, 7, 8, 9, 10, 13, 14, 15}) {
    table[static_cast<std::size_t>(mode)] = kMoving;
    table[static_cast<std::size_t>(mode)].colour = ColourSet::A;
  }
  for (int mode : {1, 2, 3}) table[static_cast<std::size_t>(mode)].direction = DirectionKind::LeftRight;
  table[4] = kMoving;
  table[11] = kMoving;
  for (int mode : {6, 16}) {
    table[static_cast<std::size_t>(mode)] = kPlain;
    table[static_cast<std::size_t>(mode)].colour = ColourSet::B;
  }
  table[12] = kMoving;
  table[12].direction = DirectionKind::UpDown;
  table[17] = kPlain;
  table[17].fourColour = true;
  table[18] = kPlain;
  table[18].direction = DirectionKind::SpreadGather;
  table[20] = kPlain;
  table[20].perKeyColours = true;
  return table;
}

inline constexpr std::array<LightingModeTraits, kKnownModes> kTraits = MakeTable();

}  // namespace lighting_modes_detail

// Whether the program knows what a mode number lets the user set: 1..18 and
// the per-key mode 20. A blank record holds mode 0.
constexpr bool IsKnownLightingMode(int mode) { return (mode >= 1 && mode <= 18) || mode == 20; }

// The traits of a mode number; a mode the program does not know has none.
constexpr LightingModeTraits TraitsOfMode(int mode) {
  if (mode < 0 || mode >= static_cast<int>(lighting_modes_detail::kKnownModes)) return {};
  return lighting_modes_detail::kTraits[static_cast<std::size_t>(mode)];
}

// The lighting record fields a mode may lack, as tolvarenctl names them.
enum class LightingField { Brightness, Speed, Direction, Colour, Multicolour, FourColour };

constexpr bool ModeHasField(const LightingModeTraits& traits, LightingField field) {
  switch (field) {
    case LightingField::Brightness: return traits.brightness;
    case LightingField::Speed: return traits.speed;
    case LightingField::Direction: return traits.HasDirection();
    case LightingField::Colour:
    case LightingField::Multicolour: return traits.HasColour();
    case LightingField::FourColour: return traits.fourColour;
  }
  return false;
}

}  // namespace tolvaren
