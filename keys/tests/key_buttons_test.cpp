/*
 * Compares the table of picture buttons with the key table, and the button lookups with the
 * position lookups. One test walks the whole table for repeats, ranges and totals, one pins chosen
 * control ids including some that are no key, and one goes through the position values and checks
 * that both directions agree.
 */
#include "keys/key_buttons.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "keys/key_table.h"

namespace tolvaren {
namespace {

TEST(KeyButtonTable, HoldsEveryKeyOfThePictureOnce) {
  std::set<int> controls;
  std::set<int> positions;
  std::set<KeyCode> codes;
  for (const KeyButton& b : KeyButtons()) {
    EXPECT_TRUE(controls.insert(b.controlId).second) << b.controlId;
    EXPECT_TRUE(positions.insert(b.position).second) << b.position;
    EXPECT_GE(b.position, 0);
    EXPECT_LT(b.position, 125);  // 125 stays free for the G buttons
    // Fn takes a control id and a position but has no key code, so it leaves before the code
    // checks. That is why 105 buttons give only 104 codes.
    if (b.controlId == kFnControlId) continue;
    EXPECT_TRUE(codes.insert(b.code).second) << b.code;
    ASSERT_NE(RowOf(b.code), nullptr);
    EXPECT_TRUE(RowOf(b.code)->HasKey()) << b.controlId;
    EXPECT_NE(KeyboardUsageOfCode(b.code), 0) << b.controlId;
  }
  EXPECT_EQ(codes.size(), 104u);
  EXPECT_EQ(KeyButtons().size(), 105u);  // with Fn
}

TEST(KeyButtonTable, Lookups) {
  struct Case {
    int control;
    int position;
    KeyCode code;
  };
  // Position 0 is the answer for button 1022 and also for ids that are no key, such as 1005; here
  // only the code tells them apart, 0x001 against 0.
  const Case cases[] = {
      {1022, 0, 0x001},   {1093, 16, 0x045},  {1104, 38, 0x145},  {1042, 55, 0x02B},
      {1070, 76, 0x01C},  {1118, 104, 0x11C}, {1081, 97, 0x036},  {1119, 124, 0x053},
      {1174, 110, 0},     {1000, 125, 0},     {1004, 125, 0},     {1140, 125, 0},
      {1143, 125, 0},     {1005, 0, 0},       {999, 0, 0},        {1139, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PositionOfKeyButton(c.control), c.position) << c.control;
    EXPECT_EQ(CodeOfKeyButton(c.control), c.code) << c.control;
  }
  EXPECT_EQ(GNumberOfButton(1000), 1);
  EXPECT_EQ(GNumberOfButton(1140), 6);
  EXPECT_EQ(GNumberOfButton(1143), 9);
  EXPECT_EQ(GNumberOfButton(1022), 0);
  EXPECT_EQ(KeyButtonOfControl(1090)->GridRow(), 5);
  EXPECT_EQ(KeyButtonOfControl(1090)->GridColumn(), 3);
}

// Positions and the buttons that show them go both ways: each key button
// alone at its position, the nine G buttons at theirs, nothing elsewhere.
TEST(KeyPositions, ButtonsAndPositionsGoBothWays) {
  int buttonsShown = 0;
  // Runs from -1 up to and including the count, so a value outside each end is looked up as well.
  for (int value = -1; value <= kKeyPositionCount; ++value) {
    const KeyPosition position{value};
    const std::span<const int> ids = ControlIdsAt(position);
    buttonsShown += static_cast<int>(ids.size());
    for (int id : ids) EXPECT_EQ(KeyPositionOfControl(id), position) << id;
    const KeyButton* button = KeyButtonAt(position);
    if (button) {
      EXPECT_EQ(button->position, value);
      EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), std::vector<int>{button->controlId});
    } else if (position != kGKeysPosition) {
      EXPECT_TRUE(ids.empty()) << value;
    }
  }
  // Each id found had to map back to the position it was listed at, so none is counted at two
  // positions, and the total shows that none is missing.
  EXPECT_EQ(buttonsShown, 105 + 9);
  EXPECT_EQ(ControlIdsAt(kGKeysPosition).size(), 9u);
  EXPECT_EQ(KeyButtonAt(kGKeysPosition), nullptr);
  EXPECT_EQ(KeyButtonAt(KeyPosition{13}), nullptr);  // no key at row 0, column 13
  EXPECT_EQ(KeyPositionOfControl(1174), KeyPosition{kFnPosition});
  for (int notAKey : {1005, 999, 1139, 1146, 1016}) EXPECT_EQ(KeyPositionOfControl(notAKey), std::nullopt) << notAKey;
}

}  // namespace
}  // namespace tolvaren
