#pragma once
// The fixed tables of the on-screen lighting preview: the colour wheel and
// its palette, the brightness curves, and the key layouts the effects walk
// (grid, snake order, sparkle order, rings, and the two tables of the
// mode-14 show). Key layouts hold key button control ids; kNoKeyId marks an
// empty cell.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "config/lighting_model.h"

namespace tolvaren::preview {

inline constexpr int kNoKeyId = 255;

inline constexpr std::size_t kWheelSize = 192;
inline constexpr std::size_t kPaletteSize = 256;
inline constexpr std::size_t kWaveSize = 96;
inline constexpr std::size_t kPulseSize = 129;
inline constexpr std::size_t kBreathSize = 128;

inline constexpr std::size_t kKeyGridRows = 6;
inline constexpr std::size_t kKeyGridColumns = 23;
inline constexpr std::size_t kOrderSize = 104;
inline constexpr std::size_t kRingCount = 12;
inline constexpr std::size_t kShowRowCount = 20;
inline constexpr std::size_t kShowRowWidth = 6;
inline constexpr std::size_t kShowPairCount = 16;

// Six segments of 32 running red, yellow, green, cyan, blue, magenta and back.
const std::array<Rgb, kWheelSize>& ColourWheel();
// Entry i is ColourWheel()[i mod 192], so that any byte indexes it.
const std::array<Rgb, kPaletteSize>& RandomPalette();
// Levels 0..255.
const std::array<std::uint8_t, kWaveSize>& WaveCurve();
const std::array<std::uint8_t, kPulseSize>& PulseCurve();
const std::array<std::uint8_t, kBreathSize>& BreathCurve();

using GridRow = std::array<int, kKeyGridColumns>;
// The keyboard as 6 rows x 23 columns of key button ids; wide keys fill two cells.
const std::array<GridRow, kKeyGridRows>& KeyGrid();
// A snake through the 104 lit keys (Fn included, right Win not).
const std::array<int, kOrderSize>& KeyOrder();
// A permutation of 0..103: indices into KeyOrder().
const std::array<std::uint8_t, kOrderSize>& SparkleOrder();
// Rings of keys around key 1052, innermost first.
std::span<const int> Ring(std::size_t ring);
// The mode-14 show: rows of up to six keys, then pairs of keys.
const std::array<std::array<int, kShowRowWidth>, kShowRowCount>& ShowRows();
const std::array<std::array<int, 2>, kShowPairCount>& ShowPairs();

}  // namespace tolvaren::preview
