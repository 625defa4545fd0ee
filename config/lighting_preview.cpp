#include "config/lighting_preview.h"

#include <algorithm>

namespace tolvaren {
namespace {

using namespace preview;

constexpr int kNone = -1;
constexpr std::uint8_t kFullLevel = 255;
constexpr std::uint8_t kBelowKeyboard = 0x40;  // bit 6: the first cell below the bottom row
constexpr std::uint8_t kTopRow = 0x01;

// The tables' key button ids resolved once into preview key indices and key
// positions, so that a step is look-ups only.
struct Place {
  int index = kNone;     // preview key index
  int position = kNone;  // key position
};

struct Layout {
  std::array<KeyPosition, kPreviewKeyCount> positions{};
  std::array<int, kKeyPositionCount> indexAt{};  // preview key index, kNone for the G keys and gaps
  std::array<std::array<Place, kKeyGridColumns>, kKeyGridRows> grid{};
  std::array<Place, kOrderSize> order{};
  std::array<std::array<int, 12>, kRingCount> rings{};  // preview key indices
  std::array<std::size_t, kRingCount> ringSizes{};
  std::array<std::array<int, kShowRowWidth>, kShowRowCount> showRows{};  // key positions
  std::array<std::array<int, 2>, kShowPairCount> showPairs{};
  int showStartColumn = 0, showStartRow = 0;  // the grid cell of key 1053
  int pairsEndKey = kNone;  // key 1066: the pairs stop when it has faded
  int showEndKey = kNone;   // key 1083, the bottom-left Ctrl
};

// The key position of a table entry; kNone for kNoKeyId and the G buttons.
int PositionOf(int controlId) {
  if (controlId <= kNoKeyId) return kNone;
  const KeyButton* button = KeyButtonOfControl(controlId);
  return button == nullptr ? kNone : button->position;
}

Layout MakeLayout() {
  Layout layout;
  layout.indexAt.fill(kNone);
  std::size_t n = 0;
  for (const KeyButton& key : KeyButtons()) {
    if (key.position == kFnPosition) continue;
    layout.indexAt[static_cast<std::size_t>(key.position)] = static_cast<int>(n);
    layout.positions[n++] = KeyPosition{key.position};
  }
  while (n < kPreviewFnIndex) layout.positions[n++] = kGKeysPosition;
  layout.positions[kPreviewFnIndex] = KeyPosition{kFnPosition};
  layout.indexAt[kFnPosition] = static_cast<int>(kPreviewFnIndex);
  const auto placeOf = [&layout](int controlId) {
    const int position = PositionOf(controlId);
    if (position == kNone) return Place{};
    return Place{layout.indexAt[static_cast<std::size_t>(position)], position};
  };
  layout.pairsEndKey = PositionOf(1066);
  layout.showEndKey = PositionOf(1083);

  for (std::size_t r = 0; r < kKeyGridRows; ++r) {
    for (std::size_t c = 0; c < kKeyGridColumns; ++c) layout.grid[r][c] = placeOf(KeyGrid()[r][c]);
  }
  for (std::size_t j = 0; j < kOrderSize; ++j) layout.order[j] = placeOf(KeyOrder()[j]);
  for (std::size_t r = 0; r < kRingCount; ++r) {
    for (int id : Ring(r)) layout.rings[r][layout.ringSizes[r]++] = placeOf(id).index;
  }
  for (std::size_t r = 0; r < kShowRowCount; ++r) {
    for (std::size_t i = 0; i < kShowRowWidth; ++i) layout.showRows[r][i] = PositionOf(ShowRows()[r][i]);
  }
  for (std::size_t p = 0; p < kShowPairCount; ++p) {
    for (std::size_t i = 0; i < 2; ++i) layout.showPairs[p][i] = PositionOf(ShowPairs()[p][i]);
  }
  // The show's front starts at the first cell of key 1053, searching column by column.
  bool found = false;
  for (std::size_t c = 0; c < kKeyGridColumns && !found; ++c) {
    for (std::size_t r = 0; r < kKeyGridRows && !found; ++r) {
      found = KeyGrid()[r][c] == 1053;
      if (found) {
        layout.showStartColumn = static_cast<int>(c);
        layout.showStartRow = static_cast<int>(r);
      }
    }
  }
  return layout;
}

// Built at first use and constant from then on. Nothing MakeLayout calls may come back here,
// because re-entering the initialisation of a local static is undefined; PreviewKeyIndex therefore
// searches KeyButtons itself.
const Layout& TheLayout() {
  static const Layout layout = MakeLayout();
  return layout;
}

Rgb Scaled(Rgb c, std::uint8_t level) {
  // The product is computed as int, so 255 * 255 does not overflow. Level 255 leaves a colour
  // unchanged; 200 at level 128 gives 25600 / 255 = 100, rounded down.
  const auto scale = [level](std::uint8_t v) { return static_cast<std::uint8_t>(v * level / 255); };
  return {scale(c.red), scale(c.green), scale(c.blue)};
}

// Wraps past the end of the wheel, but i must not be negative: the unsigned cast would turn it
// into a huge number before the remainder is taken.
const Rgb& Wheel(int i) { return ColourWheel()[static_cast<std::size_t>(i) % kWheelSize]; }

// The phase moved by step over the period: up for the first direction, down otherwise.
int Advance(int phase, int step, int period, std::uint8_t direction) {
  const int moved = direction == kDirectionFirst ? phase + step : phase - step;
  // C++ keeps the sign of the dividend in a remainder, so the period is added before the second
  // one. With period 192 and step 9, phase 2 moving down gives -7 and then 185; phase 190 moving
  // up gives 199 and then 7. A phase left over from a longer period is also brought into range.
  return ((moved % period) + period) % period;
}

void Tint(PreviewTints& tints, int index, Rgb colour) {
  if (index != kNone) tints[static_cast<std::size_t>(index)] = colour;
}

// Every key button of the picture; G keys are never tinted.
void TintEveryKey(PreviewTints& tints, KeyTint tint) {
  // Fn has its index outside the filled range, so it is set separately. An empty tint removes the
  // colour from the keys.
  std::fill(tints.begin(), tints.begin() + kPreviewFirstGIndex, tint);
  tints[kPreviewFnIndex] = tint;
}

template <class ColourOfColumn>
void TintColumns(PreviewTints& tints, ColourOfColumn colourOf) {
  const Layout& layout = TheLayout();
  for (std::size_t c = 0; c < kKeyGridColumns; ++c) {
    // Called exactly once a column, from column 0 upwards, even where no cell holds a key.
    // RunPulse relies on this, since its callback moves on at each call. A key filling cells of
    // several columns keeps the colour of the last one.
    const Rgb colour = colourOf(static_cast<int>(c));
    for (std::size_t r = 0; r < kKeyGridRows; ++r) Tint(tints, layout.grid[r][c].index, colour);
  }
}

template <class ColourOfKey>
void TintOrder(PreviewTints& tints, ColourOfKey colourOf) {
  const Layout& layout = TheLayout();
  for (std::size_t j = 0; j < kOrderSize; ++j) Tint(tints, layout.order[j].index, colourOf(static_cast<int>(j)));
}

template <class ColourOfRing>
void TintRings(PreviewTints& tints, ColourOfRing colourOf) {
  const Layout& layout = TheLayout();
  for (std::size_t r = 0; r < kRingCount; ++r) {
    const Rgb colour = colourOf(static_cast<int>(r));
    for (std::size_t i = 0; i < layout.ringSizes[r]; ++i) Tint(tints, layout.rings[r][i], colour);
  }
}

// Modes 1 and 3: a rainbow (multicolour) or a wave of the colour running along
// the columns or the key order.
struct Rainbow {
  int wheelStep, wheelSpacing;  // multicolour, over the colour wheel
  int waveStep, waveSpacing;    // one colour, over the wave curve
};

template <class TintAlong>
void RunRainbow(int& phase, const LightingState& lighting, const Rainbow& r, TintAlong tintAlong) {
  // Both branches share the mode's one phase although their periods may differ; Advance reduces it
  // to the period in use, so multicolour can be switched at any moment. With step and spacing both
  // 9, as in mode 1, the first direction gives each column the colour that the next column showed
  // one step earlier.
  if (lighting.multicolour) {
    phase = Advance(phase, r.wheelStep, kWheelSize, lighting.direction);
    tintAlong([&](int k) { return Wheel(phase + r.wheelSpacing * k); });
  } else {
    phase = Advance(phase, r.waveStep, kWaveSize, lighting.direction);
    tintAlong([&](int k) {
      return Scaled(lighting.colour, WaveCurve()[static_cast<std::size_t>(phase + r.waveSpacing * k) % kWaveSize]);
    });
  }
}

// Mode 2 in one colour: a pulse always moving forward; the columns sample
// it 5 apart, walking in the direction.
void RunPulse(PreviewState& preview, const LightingState& lighting, int& phase) {
  constexpr int kPeriod = 128;  // the pulse curve's last entry, 128, is a valid index
  // The remainder also takes in a phase left by the multicolour form of mode 2, which runs over
  // the whole wheel.
  phase = (phase + 4) % kPeriod;
  int i = phase;
  TintColumns(preview.tints, [&](int) {
    if (lighting.direction == kDirectionFirst) {
      i += 5;
      // Index 128 is kept and only larger ones wrap: 123 gives 128, while 126 gives 131 and then
      // 3. In the other branch 3 gives -2 and then 126, so i stays within 0..128 either way.
      if (i > kPeriod) i -= kPeriod;
    } else {
      i -= 5;
      if (i < 0) i += kPeriod;
    }
    return Scaled(lighting.colour, PulseCurve()[static_cast<std::size_t>(i)]);
  });
}

void Light(KeyLevels& keys, int position, std::uint8_t colourIndex) {
  if (position == kNone) return;
  keys.level[static_cast<std::size_t>(position)] = kFullLevel;
  keys.colourIndex[static_cast<std::size_t>(position)] = colourIndex;
}

// Every key of the key order fades one step and shows its colour at its level.
void FadeAndTint(PreviewState& preview, KeyLevels& keys, const LightingState& lighting, const DecaySteps& steps) {
  const Layout& layout = TheLayout();
  for (const Place& key : layout.order) {
    if (key.position == kNone) continue;
    const auto p = static_cast<std::size_t>(key.position);
    // The fade comes before the tint, so a key lit in this step already shows one decay step below
    // full. A key at level 0 is tinted black, which is not the same as having no tint.
    keys.level[p] = Decay(keys.level[p], steps);
    const Rgb colour = lighting.multicolour ? RandomPalette()[keys.colourIndex[p]] : lighting.colour;
    Tint(preview.tints, key.index, Scaled(colour, keys.level[p]));
  }
}

// Mode 10: three keys of the sparkle order light up with a random colour.
void RunSparkle(PreviewState& preview, const LightingState& lighting, PreviewRandom& random) {
  const Layout& layout = TheLayout();
  for (int i = 0; i < 3; ++i) {
    // Moved before use, so a counter of 0 lights entry 1 of the sparkle order first. Three keys
    // are lit at each step, and the order starts again after its last entry.
    preview.sparkleCounter = (preview.sparkleCounter + 1) % static_cast<int>(kOrderSize);
    const std::size_t key = SparkleOrder()[static_cast<std::size_t>(preview.sparkleCounter)];
    Light(preview.sparkle, layout.order[key].position, random.ColourIndex());
  }
  FadeAndTint(preview, preview.sparkle, lighting, kCommonDecay);
}

// Mode 11: every key runs round the wheel from its own phase.
void RunKeyWheel(PreviewState& preview) {
  if (!preview.keyPhasesSet) {
    int phase = 0;
    for (int& keyPhase : preview.keyPhase) {
      // Neighbours in the key order start 33 wheel entries apart: 33, 66, 99, 132, 165, then 198 -
      // 192 = 6. This is done once for a PreviewState; Start does not reset it, so the keys keep
      // their phases over a restart.
      phase += 33;
      if (phase > 192) phase -= 192;
      keyPhase = phase;
    }
    preview.keyPhasesSet = true;
  }
  // A first phase of exactly 192 is one past the wheel; the step below takes
  // it back to 0 before it is shown.
  for (int& phase : preview.keyPhase) {
    phase += 3;
    if (phase >= static_cast<int>(kWheelSize)) phase = 0;
  }
  TintOrder(preview.tints, [&](int j) { return ColourWheel()[static_cast<std::size_t>(preview.keyPhase[static_cast<std::size_t>(j)])]; });
}

// A plane holds one byte for each grid column, in which bit r stands for row r, counted from the
// top. The four planes can hold the same cell and then move it in different ways.
void SetInAllPlanes(FrontPlanes& planes, int column, std::uint8_t bits) {
  for (auto& plane : planes) plane[static_cast<std::size_t>(column)] |= bits;
}

std::uint8_t ColumnOfAllPlanes(const FrontPlanes& planes, int column) {
  const auto c = static_cast<std::size_t>(column);
  return static_cast<std::uint8_t>(planes[0][c] | planes[1][c] | planes[2][c] | planes[3][c]);
}

// Every grid cell set in any plane lights its key; with multicolour it takes
// a new random colour at every step.
void LightPlanes(const FrontPlanes& planes, KeyLevels& keys, bool multicolour, PreviewRandom& random) {
  const Layout& layout = TheLayout();
  for (std::size_t c = 0; c < kKeyGridColumns; ++c) {
    const std::uint8_t cells = ColumnOfAllPlanes(planes, static_cast<int>(c));
    for (std::size_t r = 0; r < kKeyGridRows; ++r) {
      const int position = layout.grid[r][c].position;
      // Only bits of real rows are tested, so a cell at kBelowKeyboard exists in the planes but
      // lights nothing until it moves up.
      if ((cells & (1u << r)) == 0 || position == kNone) continue;
      const auto p = static_cast<std::size_t>(position);
      keys.level[p] = kFullLevel;
      if (multicolour) keys.colourIndex[p] = random.ColourIndex();
    }
  }
}

// Row 0 is the lowest bit, so moving down the keyboard is a shift to the left. The casts drop what
// leaves the byte, which is how a front disappears past its edge.
std::uint8_t Down(std::uint8_t v, int rows = 1) { return static_cast<std::uint8_t>(v << rows); }
std::uint8_t Up(std::uint8_t v, int rows = 1) { return static_cast<std::uint8_t>(v >> rows); }

// P0 spreads down and left, P1 down and right, P3 up in both directions; P2 stays.
void Spread(FrontPlanes& planes) {
  constexpr std::size_t last = kKeyGridColumns - 1;
  auto& p0 = planes[0];
  // Runs upwards so that p0[c + 1] still holds its value from before this step. The loop for p1
  // runs downwards for the same reason; in the opposite order one cell would race across the whole
  // row in a single step.
  for (std::size_t c = 0; c < last; ++c) p0[c] = static_cast<std::uint8_t>(Down(p0[c]) | p0[c + 1]);
  p0[last] = Down(p0[last]);

  auto& p1 = planes[1];
  for (std::size_t c = last; c > 0; --c) p1[c] = static_cast<std::uint8_t>(Down(p1[c]) | p1[c - 1]);
  p1[0] = Down(p1[0]);

  auto& p3 = planes[3];
  // The first pass moves up and left into t, the second moves t up and right. A lone bit 6 in
  // column 9 becomes bits 6 and 4 of column 9 and bit 5 of columns 8 and 10.
  std::array<std::uint8_t, kKeyGridColumns> t{};
  for (std::size_t c = 0; c < last; ++c) t[c] = static_cast<std::uint8_t>(Up(p3[c]) | p3[c + 1]);
  t[last] = Up(p3[last]);
  p3[0] = Up(t[0]);
  for (std::size_t c = 1; c <= last; ++c) p3[c] = static_cast<std::uint8_t>(Up(t[c]) | t[c - 1]);
}

// P0 and P1 fall a row, P3 rises two; P2 stays.
void Fall(FrontPlanes& planes) {
  for (std::size_t c = 0; c < kKeyGridColumns; ++c) {
    planes[0][c] = Down(planes[0][c]);
    planes[1][c] = Down(planes[1][c]);
    planes[3][c] = Up(planes[3][c], 2);
  }
}

void RunRipple(PreviewState& preview, const LightingState& lighting, PreviewRandom& random) {
  constexpr int kColumn = 9;
  FrontPlanes& planes = preview.planes13;
  if (!preview.ripplesSeeded) {
    SetInAllPlanes(planes, kColumn, kBelowKeyboard);
    preview.ripplesSeeded = true;
  }
  const std::uint8_t v = ColumnOfAllPlanes(planes, kColumn);
  if (v == kTopRow) {
    SetInAllPlanes(planes, kColumn, kTopRow);
  } else if (v == kBelowKeyboard) {
    SetInAllPlanes(planes, kColumn, kBelowKeyboard);
  }
  // Lighting comes before Spread, so the fronts are shown where they stand and move only for the
  // next step. RunRain and RunWaves keep the same order.
  LightPlanes(planes, preview.levels13, lighting.multicolour, random);
  Spread(planes);
  FadeAndTint(preview, preview.levels13, lighting, kMode13Decay);
}

void RunRain(PreviewState& preview, const LightingState& lighting, PreviewRandom& random) {
  constexpr int kColumns = static_cast<int>(kKeyGridColumns);
  // Before wrapping at the grid's width, a counter of 0 gives drops in columns 10, 13 and 16. The
  // last column is stored, and the next step goes on from it.
  int c = (preview.rainCounter + 7) % kColumns;
  for (int i = 0; i < 3; ++i) {
    c = (c + 3) % kColumns;
    SetInAllPlanes(preview.planes15, c, kTopRow);
  }
  preview.rainCounter = c;
  // Rain shares the sparkle levels with mode 10. Start clears them, so keys still fading in one
  // mode do not carry over into the other after a restart.
  LightPlanes(preview.planes15, preview.sparkle, lighting.multicolour, random);
  Fall(preview.planes15);
  FadeAndTint(preview, preview.sparkle, lighting, kCommonDecay);
}

void RunWaves(PreviewState& preview, const LightingState& lighting, PreviewRandom& random) {
  constexpr int kFirst = 1, kLast = static_cast<int>(kKeyGridColumns) - 1;
  FrontPlanes& planes = preview.planes16;
  // The whole column is compared, not one bit: a column that holds other cells as well gets no new
  // source.
  if (ColumnOfAllPlanes(planes, kFirst) == kTopRow) SetInAllPlanes(planes, kFirst, kTopRow);
  if (ColumnOfAllPlanes(planes, kLast) == kBelowKeyboard) SetInAllPlanes(planes, kLast, kBelowKeyboard);
  LightPlanes(planes, preview.levels16, lighting.multicolour, random);
  Spread(planes);
  FadeAndTint(preview, preview.levels16, lighting, kCommonDecay);
}

// Mode 14: rows of keys sweep in (stage 0), pairs flash (1), then a front
// starts at key 1053 (2) and spreads (3) until it has reached the bottom-left
// Ctrl and that key has faded (4).
void RunShow(PreviewState& preview, const LightingState& lighting, PreviewRandom& random) {
  constexpr int kPairSteps = 31;
  const Layout& layout = TheLayout();
  KeyLevels& keys = preview.levels14;
  const auto levelOf = [&](int position) { return keys.LevelOf(KeyPosition{position}); };
  const auto lightWithColour = [&](int position, int colourStep) {
    if (position == kNone) return;
    preview.showColour = static_cast<std::uint8_t>(preview.showColour + colourStep);
    Light(keys, position, lighting.multicolour ? preview.showColour : 0);
  };

  ++preview.showColour;
  int& k = preview.showCounter;
  switch (preview.showStage) {
    case 0:
      for (int position : layout.showRows[static_cast<std::size_t>(k)]) lightWithColour(position, 11);
      if (++k == static_cast<int>(kShowRowCount)) {
        k = 0;
        preview.showStage = 1;
      }
      break;
    case 1:
      if (k < kPairSteps) {
        for (int position : layout.showPairs[static_cast<std::size_t>(k) % kShowPairCount]) {
          lightWithColour(position, 1);
        }
        ++k;
      } else if (levelOf(layout.pairsEndKey) == 0) {
        k = 0;
        preview.showStage = 2;
      }
      break;
    case 2:
      SetInAllPlanes(preview.planes14, layout.showStartColumn, static_cast<std::uint8_t>(1u << layout.showStartRow));
      preview.showStage = 3;
      break;
    case 3:
      LightPlanes(preview.planes14, keys, lighting.multicolour, random);
      Spread(preview.planes14);
      if (levelOf(layout.showEndKey) > 0) preview.showStage = 4;
      break;
    default:
      if (levelOf(layout.showEndKey) == 0) {
        k = 0;
        preview.showStage = 0;
      }
      break;
  }
  FadeAndTint(preview, keys, lighting, kMode14Decay);
}

// The effects that start over after a mode change.
void Start(PreviewState& preview) {
  preview.showStage = 0;
  preview.showCounter = 0;
  preview.showColour = 0;
  preview.rainCounter = 0;
  preview.sparkle = {};
  preview.levels16 = {};
  preview.planes15 = {};
  SetInAllPlanes(preview.planes15, 9, kBelowKeyboard);
  preview.planes16 = {};
  SetInAllPlanes(preview.planes16, 1, kTopRow);
  preview.started = true;
}

}  // namespace

std::optional<KeyPosition> PreviewKeyPosition(std::size_t index) {
  if (index >= kPreviewKeyCount) return std::nullopt;
  return TheLayout().positions[index];
}

int PreviewKeyIndex(KeyPosition key) {
  if (key.value < 0 || key.value >= kKeyPositionCount) return kNone;
  return TheLayout().indexAt[static_cast<std::size_t>(key.value)];
}

std::bitset<kPreviewKeyCount> ChangedKeys(const PreviewTints& before, const PreviewTints& after) {
  std::bitset<kPreviewKeyCount> changed;
  // A key that gains or loses its tint counts as changed too, even when the tint is black.
  for (std::size_t i = 0; i < kPreviewKeyCount; ++i) changed[i] = before[i] != after[i];
  return changed;
}

std::uint8_t KeyLevels::LevelOf(KeyPosition key) const {
  return key.value < 0 || key.value >= kKeyPositionCount ? 0 : level[static_cast<std::size_t>(key.value)];
}

std::uint8_t Decay(std::uint8_t level, const DecaySteps& steps) {
  if (level == 0) return 0;
  // Brighter keys use the earlier entries of steps: 128..255 the first, then 64..127, 32..63,
  // 17..31 and 1..16. The subtraction stops at 0; without the minimum, level 6 with a step of 10
  // would wrap round to 252.
  const std::size_t band = level >= 128 ? 0 : level >= 64 ? 1 : level >= 32 ? 2 : level >= 17 ? 3 : 4;
  return static_cast<std::uint8_t>(level - std::min(level, steps[band]));
}

void RestartPreview(PreviewState& preview) {
  preview.started = false;
  preview.tints.fill(std::nullopt);
}

void StepPreview(PreviewState& preview, const LightingState& lighting, PreviewRandom& random) {
  // With the panel switched off nothing moves or changes; the tints stay as they are until it is
  // on again.
  if (!lighting.panelSwitch) return;
  if (!preview.started) Start(preview);
  const int mode = lighting.mode;
  auto& tints = preview.tints;
  // The mode is a raw record byte, so the clamp keeps this reference inside the array for unknown
  // numbers too.
  int& phase = preview.phase[static_cast<std::size_t>(std::clamp(mode, 0, static_cast<int>(preview.phase.size()) - 1))];

  switch (mode) {
    case 1:
      RunRainbow(phase, lighting, {9, 9, 7, 7}, [&](auto colourOf) { TintColumns(tints, colourOf); });
      break;
    case 2:
      if (lighting.multicolour) {
        phase = Advance(phase, 4, kWheelSize, lighting.direction);
        TintColumns(tints, [&](int k) { return Wheel(phase + 5 * k); });
      } else {
        RunPulse(preview, lighting, phase);
      }
      break;
    case 3:
      RunRainbow(phase, lighting, {4, 5, 4, 5}, [&](auto colourOf) { TintOrder(tints, colourOf); });
      break;
    case 4:
      phase = Advance(phase, 2, kWheelSize, lighting.direction);
      TintEveryKey(tints, Wheel(phase));
      break;
    case 5: {
      phase = (phase + 2) % static_cast<int>(kBreathSize);
      const std::uint8_t level = BreathCurve()[static_cast<std::size_t>(phase)];
      // Only the brightness moves here. With multicolour each column keeps a fixed wheel colour, 7
      // entries from the next: column 3 always takes entry 21. The direction plays no part.
      TintColumns(tints, [&](int k) { return Scaled(lighting.multicolour ? Wheel(7 * k) : lighting.colour, level); });
      break;
    }
    case 6:
      if (lighting.multicolour) {
        // Ring 0 takes entry 131 and ring 9 entry 5. A ring 10 would come to -9, which Wheel
        // cannot take, hence the lower limit of 0.
        TintRings(tints, [](int r) { return Wheel(std::max(0, 131 - 14 * r)); });
      } else {
        TintEveryKey(tints, lighting.colour);
      }
      break;
    case 10:
      RunSparkle(preview, lighting, random);
      break;
    case 11:
      RunKeyWheel(preview);
      break;
    case 12:
      phase = Advance(phase, 3, kWheelSize, lighting.direction);
      for (std::size_t r = 0; r < kKeyGridRows; ++r) {
        // Six rows, 32 entries apart, spread over the full 192 entries of the wheel.
        const Rgb colour = Wheel(phase + 32 * static_cast<int>(r));
        for (const Place& cell : TheLayout().grid[r]) Tint(tints, cell.index, colour);
      }
      break;
    case 13:
      RunRipple(preview, lighting, random);
      break;
    case 14:
      RunShow(preview, lighting, random);
      break;
    case 15:
      RunRain(preview, lighting, random);
      break;
    case 16:
      RunWaves(preview, lighting, random);
      break;
    case 18:
      // 0..192, where 192 shows as 0.
      if (lighting.direction == kDirectionFirst) {
        phase += 2;
        if (phase >= 192) phase = 0;
      } else {
        phase -= 2;
        if (phase < 0) phase = 192;
      }
      TintRings(tints, [&](int r) { return Wheel(phase + 21 * (r + 1)); });
      break;
    case kPerKeyMode:
      // The tints are left untouched here, so those of an earlier mode go away only through
      // RestartPreview.
      break;  // the keys show their painted colours
    default:  // 7, 8, 9, 17 and modes the preview does not imitate
      TintEveryKey(tints, std::nullopt);
      break;
  }
}

}  // namespace tolvaren
