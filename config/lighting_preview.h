#pragma once
// The on-screen imitation of the keyboard's lighting effects. Every 50 ms the
// lighting panel runs one StepPreview and applies the resulting tints to the
// key buttons of the keyboard picture; the step only computes colours (table
// look-ups and integer arithmetic) and never talks to the keyboard.
//
// Tints are indexed by preview key index:
//   0..103    the 104 keys of the picture, in the order of KeyButtons() with Fn left out
//             (that is, in key position order: 0 = Esc, 1 = F1, ..., 103 = Num .)
//   104..112  G1..G9 (all at kGKeysPosition; the preview never tints them)
//   113       Fn (kFnPosition)
// PreviewKeyPosition and PreviewKeyIndex convert between index and key position.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>

#include "config/lighting_model.h"
#include "config/lighting_preview_tables.h"
#include "keys/key_buttons.h"

namespace tolvaren {

inline constexpr std::size_t kPreviewKeyCount = 104 + 9 + 1;  // keys, G keys, Fn
inline constexpr std::size_t kPreviewFirstGIndex = 104;
inline constexpr std::size_t kPreviewFnIndex = 113;

// The key position of a preview key index (0..113; G1..G9 give the G keys'
// position); none outside.
std::optional<KeyPosition> PreviewKeyPosition(std::size_t index);
// The preview key index of a key or Fn; -1 for the G keys' position (which
// the preview never tints) and positions without a key.
int PreviewKeyIndex(KeyPosition key);

// A key button's tint; no value = untinted (the button's own look).
using KeyTint = std::optional<Rgb>;
using PreviewTints = std::array<KeyTint, kPreviewKeyCount>;

// The preview key indices whose tint differs between two sets of tints: the
// buttons to repaint.
std::bitset<kPreviewKeyCount> ChangedKeys(const PreviewTints& before, const PreviewTints& after);

// Where the preview's random colour indices come from.
class PreviewRandom {
 public:
  virtual ~PreviewRandom() = default;
  // A colour index 0..254 (into RandomPalette).
  virtual std::uint8_t ColourIndex() = 0;
};

// Uniform draws from a seeded engine; the panel seeds it from the clock.
class SeededPreviewRandom final : public PreviewRandom {
 public:
  explicit SeededPreviewRandom(std::uint32_t seed) : engine_(seed) {}
  std::uint8_t ColourIndex() override { return static_cast<std::uint8_t>(draw_(engine_)); }

 private:
  std::minstd_rand engine_;
  std::uniform_int_distribution<int> draw_{0, 254};
};

// Brightness of each key position and the palette index of its colour, for
// the effects that light keys and let them fade.
struct KeyLevels {
  std::array<std::uint8_t, kKeyPositionCount> level{};
  std::array<std::uint8_t, kKeyPositionCount> colourIndex{};

  std::uint8_t LevelOf(KeyPosition key) const;
};

// The four planes of a moving front: plane[p][c] holds the cells of grid
// column c, bit r = grid row r (0..5); bits 6 and 7 lie below the keyboard.
using FrontPlanes = std::array<std::array<std::uint8_t, preview::kKeyGridColumns>, 4>;

// Fading levels per key position: lose 20, 16, 10, 5 or 1 for levels of 128
// and up, 64..127, 32..63, 17..31 and 1..16; mode 13 and mode 14 fade by
// their own steps over the same bands.
using DecaySteps = std::array<std::uint8_t, 5>;
inline constexpr DecaySteps kCommonDecay = {20, 16, 10, 5, 1};
inline constexpr DecaySteps kMode13Decay = {80, 50, 20, 5, 1};
inline constexpr DecaySteps kMode14Decay = {30, 20, 10, 5, 1};
std::uint8_t Decay(std::uint8_t level, const DecaySteps& steps);

// Everything the preview carries from one step to the next. Plain data:
// the panel keeps one, tests set the fields they need.
struct PreviewState {
  // Clear after a mode change: the next step first resets the effects that
  // start over (modes 10, 14, 15, 16).
  bool started = false;
  // Phase of each effect that runs on one, by mode number.
  std::array<int, 21> phase{};

  // Mode 10: the next place in SparkleOrder (0..103); kept across restarts.
  int sparkleCounter = 0;
  KeyLevels sparkle;  // modes 10 and 15

  // Mode 11: a phase per key of KeyOrder, set once at its first step.
  bool keyPhasesSet = false;
  std::array<int, preview::kOrderSize> keyPhase{};

  // Mode 13: seeded once at its first step, never cleared.
  bool ripplesSeeded = false;
  FrontPlanes planes13{};
  KeyLevels levels13;

  // Mode 14: a show in stages 0..4; row counter k, colour counter m.
  int showStage = 0;
  int showCounter = 0;
  std::uint8_t showColour = 0;
  FrontPlanes planes14{};
  KeyLevels levels14;

  // Mode 15: the column counter n.
  int rainCounter = 0;
  FrontPlanes planes15{};

  // Mode 16.
  FrontPlanes planes16{};
  KeyLevels levels16;

  // The tints of the key buttons after the last step. A step sets the tints
  // of the keys its effect covers and leaves the others as they are; in
  // mode 20 it leaves all of them (the panel shows the painted colours).
  PreviewTints tints{};
};

// The selected effect changed: all tints cleared and the effect starts over.
void RestartPreview(PreviewState& preview);

// One preview step of the lighting's mode (its colour, multicolour flag and
// direction; brightness and speed do not show). Nothing happens while the
// lighting panel switch is off.
void StepPreview(PreviewState& preview, const LightingState& lighting, PreviewRandom& random);

}  // namespace tolvaren
