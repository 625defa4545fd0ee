/*
 * Checks the key table's reset, the packing of texts into one byte area and the lookup of a
 * macro's position by id. The first two work on a bare image, and packing also rewrites the
 * records' values to offsets in the area. The last goes through a Workspace and its locked working
 * image.
 */
#include "config/config_image.h"
#include "config/workspace.h"

#include <gtest/gtest.h>

#include <memory>

namespace tolvaren {
namespace {

TEST(ResetKeyTable, GKeyCodesOnTheirSlots) {
  auto image = std::make_unique<ConfigImage>();
  // Sevens everywhere, so a zero read below must come from the reset and not from a new image.
  image->keys.fill(KeyAction{7, 7, 7, 7, 7});
  ResetKeyTable(image->keys);
  const std::pair<int, std::uint16_t> slots[] = {{255, 0},      {256, 0x0301}, {264, 0x0309},
                                                 {265, 0x1301}, {273, 0x1309}, {274, 0}};
  for (const auto& [slot, aux] : slots) {
    EXPECT_EQ(image->Record(0, slot).aux, aux) << slot;
    EXPECT_EQ(image->Record(1, slot).aux, 0) << slot;  // only page 0 of a fresh table
    EXPECT_EQ(image->Record(0, slot).type, 0);
  }
  // Given one page alone, the reset treats its start as slot 0, so slot 265 gets its code here
  // too.
  ResetKeyTable(image->Page(2));
  EXPECT_EQ(image->Record(2, 265).aux, 0x1301);
  EXPECT_EQ(image->Record(2, 0).value, 0u);
}

TEST(PackTexts, TextsOfProgramAndTextRecordsInRecordOrder) {
  auto image = std::make_unique<ConfigImage>();
  image->keys[10].SetType(KeyActionType::TextBlock);
  image->texts[10] = u"abc";  // 8 bytes
  image->keys[3].SetType(KeyActionType::Key);
  image->keys[3].value = 0x1E;
  image->texts[3] = u"ignored";  // counted in the total, not packed
  image->keys[600].SetType(KeyActionType::LaunchProgram);
  image->keys[600].value = 99;
  image->texts[600] = u"hello";  // 12 bytes
  image->keys[700].SetType(KeyActionType::LaunchProgram);
  image->keys[700].value = 5;  // no text: kept, 5 would read "c" of "abc" back
  // Two bytes for each character and for the closing zero: (3+1)*2, (7+1)*2 and (5+1)*2.
  EXPECT_EQ(image->TextTotal(), 8u + 16u + 12u);
  const std::vector<std::uint8_t> area = PackTexts(*image);
  ASSERT_EQ(area.size(), 36u);
  EXPECT_EQ(image->keys[10].value, 0u);
  EXPECT_EQ(image->keys[600].value, 8u);
  EXPECT_EQ(image->keys[3].value, 0x1Eu);
  EXPECT_EQ(image->keys[700].value, 36u);  // the end of the area: no text
  // Low byte first; "abc" closes with the zeros at bytes 6 and 7, so "hello" starts at offset 8.
  const std::vector<std::uint8_t> start = {'a', 0, 'b', 0, 'c', 0, 0, 0, 'h', 0, 'e', 0};
  EXPECT_TRUE(std::equal(start.begin(), start.end(), area.begin()));
}

TEST(ConfigImages, WorkingImageStartsFreshAndMacroPositionUsesIt) {
  Workspace workspace;
  const LockedImage working = workspace.Working();
  EXPECT_EQ(working->Record(0, 256).aux, 0x0301);
  working->macros = {NewMacroRecord(u"a", 4), NewMacroRecord(u"b", 2)};
  // The second argument of NewMacroRecord is the id: 2 stands at position 1, and 3, which is not
  // in the list, gives 0.
  EXPECT_EQ(MacroPosition(workspace, 2), 1);
  EXPECT_EQ(MacroPosition(workspace, 3), 0);
}

}  // namespace
}  // namespace tolvaren
