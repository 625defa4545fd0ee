#include "config/key_assignment.h"

#include <gtest/gtest.h>

#include <memory>

#include "config/config_image.h"

namespace tolvaren {
namespace {

constexpr KeyCode kA = 0x1E;
constexpr KeyCode kS = 0x1F;
constexpr int kBankAG2 = kFirstGKeySlot + 1;
constexpr int kBankBG3 = kFirstGKeySlot + 9 + 2;

int SlotOf(KeyCode code) { return KeySlotOfCode(code).value(); }

TEST(KeyAssignment, RecordForEachChoice) {
  struct Case {
    const char* name;
    int slot;
    KeyChoice choice;
    KeyActionType type;
    std::uint32_t value;
    std::uint16_t aux;
  };
  const int slotA = SlotOf(kA);
  const Case cases[] = {
      {"another key", slotA, assign::Key{kS}, KeyActionType::Key, kS, 0},
      {"the key's own code is Default", slotA, assign::Key{kA}, KeyActionType::Default, 0, 0},
      {"no code is Default", slotA, assign::Key{0}, KeyActionType::Default, 0, 0},
      {"a G key given its own code is Default and keeps its code", kBankBG3,
       assign::Key{GKeyCode(9 + 3)}, KeyActionType::Default, 0, GKeyAux(kBankBG3)},
      {"a G key given another key keeps its code", kBankAG2, assign::Key{kS}, KeyActionType::Key, kS,
       GKeyAux(kBankAG2)},
      {"mouse wheel", slotA, assign::Mouse{key::kWheelDown}, KeyActionType::Key, key::kWheelDown, 0},
      {"mouse button on a bank B G key", kBankBG3, assign::Mouse{key::kMouseLeft}, KeyActionType::Key,
       key::kMouseLeft, GKeyAux(kBankBG3)},
      {"macro with cycles", slotA, assign::Macro{7, 5}, KeyActionType::PlayMacro, 7, 5},
      {"macro on a bank B G key keeps its cycle count", kBankBG3, assign::Macro{9, 3},
       KeyActionType::PlayMacro, 9, 3},
      {"no macro to choose is Default", kBankBG3, assign::Macro{std::nullopt, 4}, KeyActionType::Default, 0,
       GKeyAux(kBankBG3)},
      {"media key", slotA, assign::Media{3}, KeyActionType::Media, 3, 0},
      {"media key on a bank B G key", kBankBG3, assign::Media{1}, KeyActionType::Media, 1,
       GKeyAux(kBankBG3)},
      {"built-in function", slotA, assign::Function{5}, KeyActionType::Function, 5, 0},
      {"disabled", slotA, assign::Disabled{}, KeyActionType::Disabled, 0, 0},
      {"disabled bank A G key keeps its code", kBankAG2, assign::Disabled{}, KeyActionType::Disabled, 0,
       GKeyAux(kBankAG2)},
      {"default", kBankAG2, assign::Default{}, KeyActionType::Default, 0, GKeyAux(kBankAG2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whatever the slot held before, the choice alone decides the record.
    const KeyAction before{static_cast<std::uint16_t>(KeyActionType::TextBlock), 0x1234, 0xBEEF, 7, 9};
    const KeyAction after = AssignedAction(before, c.slot, c.choice);
    EXPECT_EQ(after.Type(), c.type);
    EXPECT_EQ(after.value, c.value);
    EXPECT_EQ(after.aux, c.aux);
    // The main window's mark and the reserved word are not the assignment's.
    EXPECT_EQ(after.mark, 7u);
    EXPECT_EQ(after.reserved, 9u);
  }
}

TEST(KeyAssignment, StoresInThePageAndDropsTheSlotText) {
  auto image = std::make_unique<ConfigImage>();
  const int slotA = SlotOf(kA);
  constexpr int kPage = 2;
  const int record = RecordNumber(kPage, slotA);
  image->Record(kPage, slotA).SetType(KeyActionType::LaunchProgram);
  image->texts[static_cast<std::size_t>(record)] = u"/usr/bin/true";
  // The same slot of another page and its text are left alone.
  image->Record(1, slotA).SetType(KeyActionType::TextBlock);
  image->texts[static_cast<std::size_t>(RecordNumber(1, slotA))] = u"hello";

  AssignKey(*image, kPage, slotA, assign::Media{2});

  EXPECT_EQ(image->Record(kPage, slotA).Type(), KeyActionType::Media);
  EXPECT_EQ(image->Record(kPage, slotA).value, 2u);
  EXPECT_FALSE(image->texts[static_cast<std::size_t>(record)].has_value());
  EXPECT_EQ(image->Record(1, slotA).Type(), KeyActionType::TextBlock);
  EXPECT_EQ(image->texts[static_cast<std::size_t>(RecordNumber(1, slotA))], std::u16string(u"hello"));
}

}  // namespace
}  // namespace tolvaren
