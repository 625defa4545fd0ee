// The on-screen lighting preview: its tables, and the steps of each mode
// from fixed states and a fixed random source.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "config/lighting_preview.h"

namespace tolvaren {
namespace {

using preview::ColourWheel;
using preview::KeyGrid;
using preview::KeyOrder;

// The index is not reduced here, so callers bring sums back below 192 with a modulo first, as in
// (phase + 9) % 192.
Rgb Wheel(int i) { return ColourWheel()[static_cast<std::size_t>(i)]; }

// The cases name keys as the preview's tables do, by key button id.
KeyPosition PositionOfButton(int controlId) { return KeyPositionOfControl(controlId).value(); }

// Hands out the given colour indices in turn.
class FixedRandom final : public PreviewRandom {
 public:
  // The list must not be empty, because its size is the divisor when a value is handed out. The
  // default makes each draw colour index 0.
  explicit FixedRandom(std::vector<std::uint8_t> values = {0}) : values_(std::move(values)) {}
  // Starts over when the list is used up: with {10, 20} the third draw gives 10 again.
  std::uint8_t ColourIndex() override {
    ++draws;
    return values_[next_++ % values_.size()];
  }
  // Lets a test check how many colours a step asked for, which must match the number of newly lit
  // keys in the modes that draw one per key.
  int draws = 0;

 private:
  std::vector<std::uint8_t> values_;
  std::size_t next_ = 0;
};

class PreviewStep : public ::testing::Test {
 protected:
  // With the switch off a step changes nothing, so the fixture turns it on and the one test about
  // the off state turns it back.
  PreviewStep() { lighting.panelSwitch = true; }

  // The state carries over between calls, so Run(1) twice equals Run(1, 2). Only the mode is set
  // here; direction, colour and multicolour have to be set before the call.
  void Run(int mode, int steps = 1) {
    lighting.mode = mode;
    for (int i = 0; i < steps; ++i) StepPreview(state, lighting, random);
  }
  // A control without a tint index records a failure and gives an empty tint, so the array is not
  // read at -1 and the test can go on.
  KeyTint TintOf(int controlId) const {
    const int index = PreviewKeyIndex(PositionOfButton(controlId));
    EXPECT_GE(index, 0) << controlId;
    return index < 0 ? KeyTint{} : state.tints[static_cast<std::size_t>(index)];
  }
  // The key buttons the preview can tint: the 104 keys and Fn.
  static std::vector<int> EveryKey() {
    std::vector<int> ids;
    for (const KeyButton& key : KeyButtons()) ids.push_back(key.controlId);
    return ids;
  }
  void ExpectEveryKey(KeyTint tint) const {
    for (int id : EveryKey()) EXPECT_EQ(TintOf(id), tint) << "key " << id;
  }
  // Covers the indices from the first G key up to, but not including, Fn, which lies directly
  // after them and may carry a tint.
  void ExpectNoGKeyTinted() const {
    for (std::size_t i = kPreviewFirstGIndex; i < kPreviewFnIndex; ++i)
      EXPECT_EQ(state.tints[i], std::nullopt) << "G key index " << i;
  }

  PreviewState state;
  LightingState lighting;
  FixedRandom random;
};

// --- tables ---

TEST(PreviewTables, ColourWheelRunsThroughSixSegments) {
  // Each segment is 32 entries long and moves one channel while the other two stand still: green
  // rises over 0 to 31, red falls over 32 to 63, blue rises, green falls, red rises and blue falls
  // up to 191. The cases sit mostly at segment ends, where an index off by one shows.
  const struct {
    int index;
    Rgb colour;
  } cases[] = {{0, {255, 1, 0}},   {31, {255, 255, 0}}, {32, {248, 255, 0}}, {63, {0, 255, 0}},
               {64, {0, 255, 1}},  {100, {0, 194, 255}}, {131, {7, 0, 255}},  {159, {255, 0, 255}},
               {160, {255, 0, 248}}, {191, {255, 0, 0}}};
  for (const auto& c : cases) EXPECT_EQ(Wheel(c.index), c.colour) << "entry " << c.index;
  // The palette goes past the 192 wheel entries by starting the wheel again, so a whole byte is a
  // valid index: 255 is wheel entry 255 - 192 = 63.
  EXPECT_EQ(preview::RandomPalette()[192], Wheel(0));
  EXPECT_EQ(preview::RandomPalette()[255], Wheel(63));
}

// The cases pin the turning points. The pulse climbs to 255 at index 16, falls to 0 by index 80
// and stays dark to the end; the breath peaks at 63 and 64 and falls again to its starting level
// of 3.
TEST(PreviewTables, CurvesHaveTheirShape) {
  const auto& wave = preview::WaveCurve();
  const auto& pulse = preview::PulseCurve();
  const auto& breath = preview::BreathCurve();
  const struct {
    const std::uint8_t* curve;
    int index;
    int level;
  } cases[] = {{wave.data(), 0, 22},     {wave.data(), 21, 99},     {wave.data(), 47, 255},
               {wave.data(), 48, 255},   {wave.data(), 95, 22},     {pulse.data(), 0, 0},
               {pulse.data(), 9, 94},    {pulse.data(), 16, 255},   {pulse.data(), 17, 248},
               {pulse.data(), 39, 114},  {pulse.data(), 79, 1},     {pulse.data(), 80, 0},
               {pulse.data(), 128, 0},   {breath.data(), 0, 3},     {breath.data(), 19, 30},
               {breath.data(), 20, 33},  {breath.data(), 63, 255},  {breath.data(), 64, 255},
               {breath.data(), 111, 22}, {breath.data(), 112, 20},  {breath.data(), 127, 3}};
  for (const auto& c : cases) EXPECT_EQ(c.curve[c.index], c.level) << "index " << c.index;
  // Comparing with the reversed curve proves it symmetric: entry i equals entry 95 - i, as 22 at
  // both 0 and 95 shows.
  EXPECT_TRUE(std::equal(wave.begin(), wave.end(), wave.rbegin()));
}

// Gaps in a layout are skipped, and the set folds repeats together. A caller that cares about
// duplicates must therefore compare the set's size with the length of the list it passed in.
std::set<int> KeysOf(std::span<const int> ids) {
  std::set<int> keys;
  for (int id : ids) {
    if (id == preview::kNoKeyId) continue;
    EXPECT_NE(KeyButtonOfControl(id), nullptr) << id << " is no key button";
    keys.insert(id);
  }
  return keys;
}

TEST(PreviewTables, LayoutsCoverTheSameHundredAndFourKeys) {
  const std::set<int> order = KeysOf(KeyOrder());
  EXPECT_EQ(order.size(), KeyOrder().size()) << "a key occurs twice in the key order";
  EXPECT_EQ(order.count(kFnControlId), 1u);

  std::set<int> grid;
  // Repeats between rows or within one are allowed here, since a wide key fills several grid
  // cells; only the resulting set has to match the key order.
  for (const auto& row : KeyGrid()) grid.merge(KeysOf(row));
  EXPECT_EQ(grid, order);

  std::set<int> rings;
  std::size_t ringKeys = 0;
  for (std::size_t r = 0; r < preview::kRingCount; ++r) {
    rings.merge(KeysOf(preview::Ring(r)));
    // Sums the raw ring lengths next to the merged set. A key held by two rings would be counted
    // twice here but once in the set, so the two totals would differ.
    ringKeys += preview::Ring(r).size();
  }
  EXPECT_EQ(rings, order);
  EXPECT_EQ(ringKeys, order.size()) << "a key is in two rings";

  // The returned sets are dropped on purpose: the calls are made for the check inside KeysOf that
  // each id belongs to a key button. These layouts need not cover the whole keyboard.
  for (const auto& row : preview::ShowRows()) KeysOf(row);
  for (const auto& pair : preview::ShowPairs()) KeysOf(pair);

  // Sparkle entries are places in the key order, not control ids. Sorted, they must read 0, 1, 2
  // up to 103, so one round lights each place once.
  std::vector<int> sparkle(preview::SparkleOrder().begin(), preview::SparkleOrder().end());
  std::sort(sparkle.begin(), sparkle.end());
  for (int i = 0; i < 104; ++i) ASSERT_EQ(sparkle[static_cast<std::size_t>(i)], i) << "not a permutation";
}

// Indices run without gaps while positions do not: index 13 belongs to position 14 because
// position 13 holds no key. The cases check both directions of the mapping, which must stay
// inverse to each other for keys and Fn.
TEST(PreviewKeyIndex, KeysThenGKeysThenFn) {
  const struct {
    std::size_t index;
    int position;
  } cases[] = {{0, 0},   {1, 1},     {13, 14},   {16, 21}, {99, 119},
               {101, 121}, {103, 124}, {113, kFnPosition}};
  for (const auto& c : cases) {
    EXPECT_EQ(PreviewKeyPosition(c.index), KeyPosition{c.position}) << c.index;
    EXPECT_EQ(PreviewKeyIndex(KeyPosition{c.position}), static_cast<int>(c.index)) << c.position;
  }
  // The nine G keys share one position, which the preview never tints.
  for (std::size_t i = kPreviewFirstGIndex; i < kPreviewFnIndex; ++i)
    EXPECT_EQ(PreviewKeyPosition(i), kGKeysPosition) << i;
  EXPECT_EQ(PreviewKeyIndex(kGKeysPosition), -1);
  std::set<KeyPosition> positions;
  for (std::size_t i = 0; i < kPreviewKeyCount; ++i) positions.insert(PreviewKeyPosition(i).value());
  // The set holds 104 key positions, one position shared by the G keys, and Fn.
  EXPECT_EQ(positions.size(), 104u + 1 + 1);
  EXPECT_EQ(PreviewKeyIndex(KeyPosition{13}), -1);  // no key there
  EXPECT_EQ(PreviewKeyIndex(KeyPosition{kKeyPositionCount}), -1);
  EXPECT_EQ(PreviewKeyPosition(kPreviewKeyCount), std::nullopt);
}

// Index 3 goes from no tint to a colour, index 7 differs by one in blue, and index 113 has the
// same colour before and after. The first two count as changed and the third does not, so the
// count is 2.
TEST(PreviewChangedKeys, MarksTheKeysToRepaint) {
  PreviewTints before{}, after{};
  after[3] = Rgb{1, 2, 3};
  before[7] = Rgb{9, 9, 9};
  after[7] = Rgb{9, 9, 8};
  before[113] = after[113] = Rgb{5, 5, 5};
  const auto changed = ChangedKeys(before, after);
  EXPECT_EQ(changed.count(), 2u);
  EXPECT_TRUE(changed[3]);
  EXPECT_TRUE(changed[7]);
}

// --- fading ---

TEST(PreviewDecay, BandsAndSteps) {
  // The amount taken off depends on the band the level is in: 128 and up, 64 to 127, 32 to 63, 17
  // to 31, and 16 or less. The common steps for these are 20, 16, 10, 5 and 1, so 128 drops to 108
  // but 127 only to 111. The cases stand on both sides of the band limits, and 0 stays 0 instead
  // of wrapping to 255.
  const struct {
    const DecaySteps* steps;
    int level;
    int expected;
  } cases[] = {
      {&kCommonDecay, 255, 235}, {&kCommonDecay, 128, 108}, {&kCommonDecay, 127, 111},
      {&kCommonDecay, 64, 48},   {&kCommonDecay, 63, 53},   {&kCommonDecay, 32, 22},
      {&kCommonDecay, 31, 26},   {&kCommonDecay, 17, 12},   {&kCommonDecay, 16, 15},
      {&kCommonDecay, 1, 0},     {&kCommonDecay, 0, 0},     {&kMode13Decay, 255, 175},
      {&kMode13Decay, 128, 48},  {&kMode13Decay, 127, 77},  {&kMode13Decay, 64, 14},
      {&kMode13Decay, 63, 43},   {&kMode13Decay, 32, 12},   {&kMode13Decay, 17, 12},
      {&kMode13Decay, 16, 15},   {&kMode14Decay, 255, 225}, {&kMode14Decay, 128, 98},
      {&kMode14Decay, 100, 80},  {&kMode14Decay, 64, 44},   {&kMode14Decay, 40, 30},
      {&kMode14Decay, 20, 15},   {&kMode14Decay, 5, 4},     {&kMode14Decay, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decay(static_cast<std::uint8_t>(c.level), *c.steps), c.expected)
        << "level " << c.level << " with first step " << int{(*c.steps)[0]};
  }
}

// --- modes along the columns, rows and rings ---

struct PhaseCase {
  int mode;
  std::uint8_t direction;
  // Mode 4 takes the wheel with either value, and its cases pass both to show that.
  bool multicolour;
  int phaseBefore;
  int steps;
  int phaseAfter;
};

class RainbowColumns : public PreviewStep, public ::testing::WithParamInterface<PhaseCase> {};

// Esc, `~ and 1 sit alone in columns 2, 1 and 2; numeric - in column 22.
TEST_P(RainbowColumns, ColumnKTakesTheWheelAtPhasePlusNineK) {
  const PhaseCase& c = GetParam();
  lighting.direction = c.direction;
  lighting.multicolour = true;
  // Each mode has its own phase slot, indexed by the mode number, so this sets the start for mode
  // 1 alone.
  state.phase[1] = c.phaseBefore;
  Run(1, c.steps);
  EXPECT_EQ(state.phase[1], c.phaseAfter);
  EXPECT_EQ(TintOf(1083), Wheel(c.phaseAfter % 192));                 // column 0
  EXPECT_EQ(TintOf(1029), Wheel((c.phaseAfter + 9) % 192));           // column 1
  EXPECT_EQ(TintOf(1022), Wheel((c.phaseAfter + 18) % 192));          // column 2
  // The offset 9 * 22 = 198 is itself longer than the wheel, so this column checks that the sum is
  // wrapped: from phase 183 it reads entry 381 - 192 = 189.
  EXPECT_EQ(TintOf(1107), Wheel((c.phaseAfter + 9 * 22) % 192));      // column 22
  EXPECT_EQ(TintOf(1043), Wheel((c.phaseAfter + 9 * 15) % 192));      // columns 14 and 15: the last counts
}

// Direction 0 takes 9 off the phase and 255 adds 9, both modulo 192. So 20 goes to 11 and then 2,
// 0 goes to 183, and 190 goes to 199 - 192 = 7.
INSTANTIATE_TEST_SUITE_P(Mode1, RainbowColumns,
                         ::testing::Values(PhaseCase{1, 0, true, 0, 1, 183}, PhaseCase{1, 0, true, 20, 2, 2},
                                           PhaseCase{1, 0, true, 9, 1, 0}, PhaseCase{1, 255, true, 0, 1, 9},
                                           PhaseCase{1, 255, true, 190, 1, 7}));

// A step lowers the phase by 9 and the next column adds 9, so the two cancel: column k + 1 now
// reads the wheel entry that column k had a step ago.
TEST_F(PreviewStep, Mode1BackwardsMovesTheRainbowOneColumnOnPerStep) {
  lighting.multicolour = true;
  lighting.direction = kDirectionSecond;
  Run(1);
  const PreviewTints first = state.tints;
  Run(1);
  // Row 1 holds one key per column from 1029 (column 1) to 1041 (column 13).
  for (int id = 1029; id < 1041; ++id) {
    EXPECT_EQ(TintOf(id + 1), first[static_cast<std::size_t>(PreviewKeyIndex(PositionOfButton(id)))]) << id;
  }
}

// In one colour the phase moves by 7 and each column adds another 7: column 2 reads wave[7 + 14].
// The level scales each channel and the fraction is cut off, so 200 * 99 / 255 = 77.6 becomes 77.
TEST_F(PreviewStep, Mode1InOneColourRunsTheWaveOverTheColumns) {
  lighting.colour = {200, 100, 50};
  lighting.direction = kDirectionFirst;
  Run(1);
  EXPECT_EQ(state.phase[1], 7);
  EXPECT_EQ(TintOf(1022), (Rgb{77, 38, 19}));  // column 2: wave[21] = 99
  EXPECT_EQ(TintOf(1083), (Rgb{32, 16, 8}));   // column 0: wave[7] = 42
  ExpectNoGKeyTinted();
}

// The phase gains 2 per step in either direction; the direction only decides whether the columns
// look ahead or behind. At phase 4 column 0 reads 4 + 5 = 9 and column 1 reads 14, while at phase
// 44 in the second direction they read 44 - 5 = 39 and 34.
TEST_F(PreviewStep, Mode2SamplesThePulseFiveApartInTheDirection) {
  lighting.colour = {255, 255, 255};
  lighting.direction = kDirectionFirst;
  Run(2);  // phase 4: columns at 9, 14, 19
  EXPECT_EQ(state.phase[2], 4);
  EXPECT_EQ(TintOf(1083), (Rgb{94, 94, 94}));
  EXPECT_EQ(TintOf(1029), (Rgb{206, 206, 206}));
  EXPECT_EQ(TintOf(1022), (Rgb{234, 234, 234}));

  lighting.direction = kDirectionSecond;
  state.phase[2] = 40;
  Run(2);  // phase 44, still forward: columns at 39, 34, 29
  EXPECT_EQ(state.phase[2], 44);
  EXPECT_EQ(TintOf(1083), (Rgb{114, 114, 114}));
  EXPECT_EQ(TintOf(1029), (Rgb{140, 140, 140}));
  EXPECT_EQ(TintOf(1022), (Rgb{170, 170, 170}));
}

class WholeKeyboard : public PreviewStep, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(WholeKeyboard, Mode4GivesEveryKeyTheWheelAtThePhase) {
  const PhaseCase& c = GetParam();
  lighting.direction = c.direction;
  lighting.multicolour = c.multicolour;
  state.phase[4] = c.phaseBefore;
  Run(4, c.steps);
  EXPECT_EQ(state.phase[4], c.phaseAfter);
  ExpectEveryKey(Wheel(c.phaseAfter));
  ExpectNoGKeyTinted();
}

// The phase moves by 2 and wraps at both ends of the wheel: 190 + 2 gives 0, 0 - 2 gives 190, and
// three steps back from 101 give 99, 97 and 95.
INSTANTIATE_TEST_SUITE_P(Mode4, WholeKeyboard,
                         ::testing::Values(PhaseCase{4, 255, false, 0, 1, 2}, PhaseCase{4, 255, true, 190, 1, 0},
                                           PhaseCase{4, 0, false, 0, 1, 190}, PhaseCase{4, 0, false, 101, 3, 95}));

TEST_F(PreviewStep, Mode6MulticolourGivesEachRingItsWheelEntry) {
  lighting.multicolour = true;
  Run(6);
  // The entry drops by 14 per ring from 131, so ring 9 gets 131 - 126 = 5. Rings 10 and 11 would
  // fall below 0 and are held at 0 rather than wrapped round the wheel.
  const int wheelOfRing[] = {131, 117, 103, 89, 75, 61, 47, 33, 19, 5, 0, 0};
  for (std::size_t r = 0; r < preview::kRingCount; ++r) {
    for (int id : preview::Ring(r)) EXPECT_EQ(TintOf(id), Wheel(wheelOfRing[r])) << "ring " << r << " key " << id;
  }
  EXPECT_EQ(TintOf(1087), std::nullopt);  // right Win is in no ring
}

// The one-colour case does not go by the rings, so it also reaches a key that belongs to none of
// them.
TEST_F(PreviewStep, Mode6InOneColourTintsEveryKey) {
  lighting.colour = {1, 2, 3};
  Run(6, 2);
  ExpectEveryKey(Rgb{1, 2, 3});
  ExpectNoGKeyTinted();
}

// The phase moves by 3 and starts at 0, so the first step shows 3 on row 0. Two steps the other
// way go from 3 to 0 and then to 189, and row 3 reads 189 + 96 = 285, which wraps to entry 93.
TEST_F(PreviewStep, Mode12GivesRowRTheWheelAtPhasePlus32R) {
  lighting.direction = kDirectionFirst;
  Run(12);
  EXPECT_EQ(TintOf(1022), Wheel(3));        // row 0
  EXPECT_EQ(TintOf(1029), Wheel(35));       // row 1
  EXPECT_EQ(TintOf(1083), Wheel(3 + 160));  // row 5
  lighting.direction = kDirectionSecond;
  Run(12, 2);
  EXPECT_EQ(state.phase[12], 189);
  EXPECT_EQ(TintOf(1069), Wheel((189 + 96) % 192));  // row 3
}

// The wrap differs by direction: going up, 190 + 2 becomes 0, but going down, 0 becomes 192 and
// not 190. Phase 192 is thus a real state, and the wheel index must be reduced after the ring's
// offset of 21 * (ring + 1) is added.
TEST_F(PreviewStep, Mode18RunsZeroTo192) {
  const struct {
    std::uint8_t direction;
    int before, after;
  } cases[] = {{255, 0, 2}, {255, 190, 0}, {0, 0, 192}, {0, 192, 190}};
  for (const auto& c : cases) {
    lighting.direction = c.direction;
    state.phase[18] = c.before;
    Run(18);
    EXPECT_EQ(state.phase[18], c.after) << c.before;
    EXPECT_EQ(TintOf(1052), Wheel((c.after + 21) % 192)) << c.before;     // ring 0
    EXPECT_EQ(TintOf(1107), Wheel((c.after + 21 * 12) % 192)) << c.before;  // ring 11
  }
}

// The phase drives only the brightness and the column picks a fixed hue, 7 wheel entries further
// per column. Scaling cuts fractions off, so green 1 at level 248 becomes 0 and green 65 becomes
// 63.
TEST_F(PreviewStep, Mode5BreathesTheColumns) {
  lighting.multicolour = true;
  state.phase[5] = 60;
  Run(5);  // breath[62] = 248
  EXPECT_EQ(TintOf(1083), (Rgb{248, 0, 0}));    // column 0: wheel 0 = 255, 1, 0
  EXPECT_EQ(TintOf(1022), (Rgb{248, 63, 0}));   // column 2: wheel 14 = 255, 65, 0
}

// --- untinted and painted modes ---

class UntintedMode : public PreviewStep, public ::testing::WithParamInterface<int> {};

TEST_P(UntintedMode, ClearsEveryKeyTint) {
  // Starting from tinted keys makes the test tell clearing apart from simply doing nothing.
  state.tints.fill(Rgb{9, 9, 9});
  Run(GetParam());
  ExpectEveryKey(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Modes, UntintedMode, ::testing::Values(7, 8, 9, 17, 19, 0));

// The opposite of the untinted modes: the colours painted by the user live in the tints
// themselves, so a step that cleared or faded them would lose the picture.
TEST_F(PreviewStep, Mode20LeavesThePaintedColours) {
  state.tints.fill(Rgb{9, 9, 9});
  const PreviewTints before = state.tints;
  Run(kPerKeyMode, 3);
  EXPECT_EQ(state.tints, before);
}

// Neither the phase nor the tints may move, so turning the switch on again resumes from the same
// phase.
TEST_F(PreviewStep, NothingRunsWhileTheSwitchIsOff) {
  lighting.panelSwitch = false;
  Run(4, 3);
  EXPECT_EQ(state.phase[4], 0);
  ExpectEveryKey(std::nullopt);
}

// --- modes with their own counters ---

TEST_F(PreviewStep, Mode10LightsThreeKeysOfTheSparkleOrder) {
  // One index per key lit in a step, handed out in the order in which the keys are lit.
  random = FixedRandom({5, 100, 200});
  lighting.multicolour = true;
  Run(10);
  EXPECT_EQ(state.sparkleCounter, 3);
  EXPECT_EQ(random.draws, 3);
  // Sparkle places 1, 2, 3: key order 24, 101, 57; level 255 fades to 235 at once.
  EXPECT_EQ(TintOf(1086), (Rgb{235, 12, 0}));   // palette 5 = 255, 14, 0
  EXPECT_EQ(TintOf(1070), (Rgb{0, 178, 235}));  // palette 100 = 0, 194, 255
  EXPECT_EQ(TintOf(1071), (Rgb{235, 23, 0}));   // palette 200 = 255, 26, 0
  // Keys in the key order that are dark get black, while a key outside that order keeps no tint at
  // all. The two are different values and must not be mixed up.
  EXPECT_EQ(TintOf(1022), kBlack);
  EXPECT_EQ(TintOf(1087), std::nullopt);
}

TEST_F(PreviewStep, Mode10CounterWrapsAndLevelsFade) {
  lighting.colour = {10, 20, 30};
  state.sparkleCounter = 102;
  // With the preview marked as started, the level set on the next line is faded like a running one
  // and not cleared as after a restart.
  state.started = true;
  state.sparkle.level[0] = 100;  // Esc
  Run(10);
  // Three places are used per step, modulo 104: from 102 the counter passes 103 and 0 and stops at
  // 1.
  EXPECT_EQ(state.sparkleCounter, 1);
  // Sparkle places 103, 0, 1: key order 63, 88, 24.
  for (int id : {1077, 1047, 1086}) EXPECT_EQ(TintOf(id), (Rgb{9, 18, 27})) << id;
  EXPECT_EQ(TintOf(1022), (Rgb{3, 6, 9}));  // 100 fades to 84
  EXPECT_EQ(state.sparkle.level[0], 84);
}

// After a restart the leftover level of 100 is gone, but the counter goes on from 3 to 6, so the
// next sparkles land on new keys.
TEST_F(PreviewStep, RestartClearsTheSparklesButNotTheirPlace) {
  Run(10);
  state.sparkle.level[0] = 100;
  RestartPreview(state);
  EXPECT_EQ(state.tints, PreviewTints{});
  Run(10);
  EXPECT_EQ(state.sparkleCounter, 6);
  EXPECT_EQ(state.sparkle.level[0], 0);
}

TEST_F(PreviewStep, Mode11FirstPhasesStep33ApartAndWrapAt192) {
  Run(11);
  // Key order place -> first phase: 33, 66, ..., 198 - 192 = 6, ...; 159 + 33 = 192
  // stays 192 (no more than 192) and the step's + 3 takes it to 0.
  const struct {
    std::size_t place;
    int shown;
  } cases[] = {{0, 36}, {1, 69}, {4, 168}, {5, 9}, {62, 162}, {63, 0}, {64, 36}, {103, 171}};
  // Passing 192 in a step sets the phase to 0 and does not carry the rest over: place 63 goes from
  // 192 to 0, not to 3. Place 64 starts from 192 + 33 - 192 = 33 and so shows 36 like place 0.
  for (const auto& c : cases) {
    EXPECT_EQ(TintOf(KeyOrder()[c.place]), Wheel(c.shown)) << "place " << c.place;
  }
  RestartPreview(state);
  Run(11);
  EXPECT_EQ(TintOf(KeyOrder()[0]), Wheel(39));  // phases are kept across restarts
  EXPECT_EQ(TintOf(KeyOrder()[63]), Wheel(3));
}

// --- fronts ---

using Column = std::array<std::uint8_t, 4>;  // P0..P3 of one column

// The planes are stored plane first, and one byte holds a column with bit r for row r. Bits 6 and
// 7 lie below the last keyboard row, so a front can exist there without tinting a key.
Column ColumnOf(const FrontPlanes& planes, std::size_t c) {
  return {planes[0][c], planes[1][c], planes[2][c], planes[3][c]};
}

struct PlaneCase {
  std::size_t column;
  Column planes;
};

// Columns not named in the set must be empty in all four planes, so a stray bit anywhere fails the
// test.
void ExpectPlanes(const FrontPlanes& planes, std::initializer_list<PlaneCase> set) {
  for (std::size_t c = 0; c < preview::kKeyGridColumns; ++c) {
    Column expected{};
    for (const PlaneCase& p : set) {
      if (p.column == c) expected = p.planes;
    }
    EXPECT_EQ(ColumnOf(planes, c), expected) << "column " << c;
  }
}

// The new columns are the counter plus 10, 13 and 16, modulo the 23 columns, and the last one
// becomes the counter: 0 gives 10, 13, 16, and 16 gives 26, 29, 32, which wrap to 3, 6, 9.
TEST_F(PreviewStep, Mode15DropsThreeColumnsAndFalls) {
  lighting.colour = {255, 0, 255};
  Run(15);
  // n = 0: columns 10, 13, 16 start at the top; the seed below column 9 falls too.
  EXPECT_EQ(state.rainCounter, 16);
  ExpectPlanes(state.planes15, {{9, {0x80, 0x80, 0x40, 0x10}},
                                {10, {0x02, 0x02, 0x01, 0}},
                                {13, {0x02, 0x02, 0x01, 0}},
                                {16, {0x02, 0x02, 0x01, 0}}});
  // A drop is lit where it stands before it falls. The keys of row 0 are tinted although planes 0
  // and 1 already hold row 1, or 0x02, for the next step.
  for (int id : {1023, 1026, 1091}) EXPECT_EQ(TintOf(id), (Rgb{235, 0, 235})) << id;
  EXPECT_EQ(TintOf(1038), kBlack);

  Run(15);
  // n = 16: columns 3, 6, 9; P2 keeps every top cell; P3 lit row 4 of column 9.
  EXPECT_EQ(state.rainCounter, 9);
  ExpectPlanes(state.planes15, {{3, {0x02, 0x02, 0x01, 0}},
                                {6, {0x02, 0x02, 0x01, 0}},
                                {9, {0x02, 0x02, 0x41, 0x04}},
                                {10, {0x04, 0x04, 0x01, 0}},
                                {13, {0x04, 0x04, 0x01, 0}},
                                {16, {0x04, 0x04, 0x01, 0}}});
  for (int id : {1010, 1013, 1015, 1023, 1038, 1041, 1094, 1078}) {
    EXPECT_EQ(TintOf(id), (Rgb{235, 0, 235})) << id;
  }
  EXPECT_EQ(TintOf(1011), kBlack);
}

TEST_F(PreviewStep, Mode13SpreadsFromBelowColumn9) {
  lighting.colour = {255, 255, 255};
  Run(13);
  ExpectPlanes(state.planes13, {{8, {0x40, 0, 0, 0x20}},
                                {9, {0x80, 0x80, 0x40, 0x50}},
                                {10, {0, 0x40, 0, 0x20}}});
  for (int id : KeyOrder()) EXPECT_EQ(TintOf(id), kBlack) << id;  // nothing on the keyboard yet

  // This step lights what the first one left in plane 3: bit 4 of 0x50 in column 9 and bit 5 of
  // 0x20 in column 10. Bit 6 of the 0x50 is below the keys. Level 255 fades by 80 at once, to 175.
  Run(13);  // P3 reached row 4 of column 9 and row 5 of column 10
  EXPECT_EQ(TintOf(1078), (Rgb{175, 175, 175}));
  EXPECT_EQ(TintOf(1086), (Rgb{175, 175, 175}));
  EXPECT_EQ(TintOf(1077), kBlack);
}

TEST_F(PreviewStep, Mode16SpreadsFromColumn1WithNewColoursPerCell) {
  random = FixedRandom({10, 20});
  lighting.multicolour = true;
  Run(16);
  ExpectPlanes(state.planes16, {{0, {0x01, 0, 0, 0}}, {1, {0x02, 0x02, 0x01, 0x01}}, {2, {0, 0x01, 0, 0}}});
  EXPECT_EQ(random.draws, 0);  // the seed cell has no key

  // The order of lighting decides who gets which colour, since each newly lit key takes the next
  // draw. Going row by row instead would give Esc palette 10.
  Run(16);  // lit column by column: `~ (column 1, row 1), then Esc (column 2, row 0)
  EXPECT_EQ(random.draws, 2);
  EXPECT_EQ(TintOf(1029), (Rgb{235, 35, 0}));   // palette 10 = 255, 38, 0
  EXPECT_EQ(TintOf(1022), (Rgb{235, 109, 0}));  // palette 20 = 255, 119, 0
}

// The stages follow each other as 0, 1, 2, 3, 4 and back to 0. The show rows take 20 steps, the
// pairs 31 steps plus a fade, stage 2 is a single step that starts the front, and stage 4 waits
// for the keys to go dark.
TEST_F(PreviewStep, Mode14GoesThroughItsStages) {
  lighting.multicolour = true;
  Run(14);
  // m = 1, then + 11 per key of row 0: 12 for Esc, 23 for numeric Enter; 255 fades to 225.
  EXPECT_EQ(TintOf(1022), (Rgb{225, 44, 0}));    // wheel 12 = 255, 50, 0
  EXPECT_EQ(TintOf(1118), (Rgb{225, 134, 0}));   // wheel 23 = 255, 152, 0
  EXPECT_EQ(state.showStage, 0);
  EXPECT_EQ(state.showCounter, 1);

  Run(14, 19);
  EXPECT_EQ(state.showStage, 1);
  EXPECT_EQ(state.showCounter, 0);

  Run(14, 31);  // the 31 pairs
  EXPECT_EQ(state.showStage, 1);
  // All pairs are out, but the stage holds until their levels reach 0, so the front of the next
  // stage starts on a dark keyboard.
  EXPECT_EQ(state.showCounter, 31);
  EXPECT_GT(state.levels14.LevelOf(PositionOfButton(1066)), 0);
  // The limit of 100 steps turns a stage that does not end into a failed check instead of an
  // endless loop.
  int steps = 0;
  while (state.showStage == 1 && steps++ < 100) Run(14);
  ASSERT_EQ(state.showStage, 2);
  EXPECT_EQ(state.levels14.LevelOf(PositionOfButton(1066)), 0);

  Run(14);  // the front starts at key 1053: row 2, column 11
  EXPECT_EQ(state.showStage, 3);
  EXPECT_EQ(ColumnOf(state.planes14, 11), (Column{0x04, 0x04, 0x04, 0x04}));

  // The count starts again so that each stage gets its own 100 steps.
  steps = 0;
  while (state.showStage == 3 && steps++ < 100) Run(14);
  ASSERT_EQ(state.showStage, 4);
  EXPECT_GT(state.levels14.LevelOf(PositionOfButton(1083)), 0);
  steps = 0;
  while (state.showStage == 4 && steps++ < 100) Run(14);
  EXPECT_EQ(state.showStage, 0);
  EXPECT_EQ(state.levels14.LevelOf(PositionOfButton(1083)), 0);
  // Back at the values the show began with, so the next step plays the first row again.
  EXPECT_EQ(state.showCounter, 0);
}

// Without multicolour the fade alone scales the set colour: at level 225, 100 becomes 88.2, cut to
// 88, and 255 becomes 225.
TEST_F(PreviewStep, Mode14WithoutMulticolourShowsTheColour) {
  lighting.colour = {0, 100, 255};
  Run(14);
  EXPECT_EQ(TintOf(1022), (Rgb{0, 88, 225}));
}

}  // namespace
}  // namespace tolvaren
