/*
 * Checks the lighting mode model from two sides. A sweep over mode numbers ties the modes known to
 * the traits table to the modes a selection writes, and a list of single cases pins which fields
 * TraitsOfMode gives through ModeHasField.
 */
#include "config/lighting_modes.h"

#include <gtest/gtest.h>

#include "config/lighting_model.h"

namespace tolvaren {
namespace {

// The modes whose traits are known are the modes a selection writes.
TEST(LightingModes, KnownModesAreTheSelectableOnes) {
  // The sweep starts at -1 and ends at 256, so it covers each byte value and one number beyond
  // either end.
  for (int mode = -1; mode <= 256; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(IsKnownLightingMode(mode), WriteOnSelect(mode) != ModeWrite::Nothing);
    if (!IsKnownLightingMode(mode)) {
      // An unknown mode yields default traits rather than an error, which is why mode 0 below has
      // no Brightness.
      EXPECT_EQ(TraitsOfMode(mode), LightingModeTraits{});
    }
  }
}

TEST(LightingModes, FieldsFollowTheTraits) {
  using enum LightingField;
  struct Case {
    int mode;
    LightingField field;
    bool has;
  };
  const Case cases[] = {
      {1, Speed, true},         {1, Direction, true},   {1, Colour, true},       {1, FourColour, false},
      {6, Speed, false},        {6, Colour, true},      {6, Multicolour, true},  {6, Direction, false},
      {11, Colour, false},      {11, Speed, true},      {12, Direction, true},   {12, Colour, false},
      {17, FourColour, true},   {17, Colour, false},    {17, Multicolour, false}, {18, Direction, true},
      {18, Speed, false},       {20, Brightness, true}, {20, Colour, false},     {0, Brightness, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(ModeHasField(TraitsOfMode(c.mode), c.field), c.has) << static_cast<int>(c.field);
  }
  EXPECT_EQ(TraitsOfMode(12).direction, DirectionKind::UpDown);
  EXPECT_EQ(TraitsOfMode(18).direction, DirectionKind::SpreadGather);
  EXPECT_EQ(TraitsOfMode(16).colour, ColourSet::B);
  EXPECT_TRUE(TraitsOfMode(kPerKeyMode).perKeyColours);
}

}  // namespace
}  // namespace tolvaren
