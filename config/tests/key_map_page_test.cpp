/*
 * Checks the translation between key actions and the three-byte entries of a key-map page, in both
 * directions. The default matrix says which key sits at a position, and that key's slot says which
 * record the entry stands for. Encoding writes the record's action over the matrix entry; decoding
 * needs the same matrix, because an entry equal to it means the default action. Macros go out as
 * list positions and come back as position plus one, so an id survives the round trip only when
 * ids count up from 1 in list order.
 */
#include "config/key_map_page.h"

#include <gtest/gtest.h>

#include <memory>

#include "config/config_image.h"
#include "device/sim/default_matrix.h"
#include "keys/key_buttons.h"
#include "keys/key_table.h"

namespace tolvaren {
namespace {

// The casts let the cases use plain int values; braces alone would reject the narrowing.
PageEntry E(int kind, int b1, int b2) {
  return {static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(b1), static_cast<std::uint8_t>(b2)};
}

TEST(DecodeMatrixEntry, EveryKindOfEntry) {
  // Buttons and modifiers are bits: button value 3 has two bits and gives no key, while modifier
  // value 0x22 gives left shift, its lower bit. The wheel byte is signed, so 0xFF is one step
  // down. Kind 3 holds its usage low byte first, so 83 01 is 0x0183. Kind 6 with A2 counts from 1,
  // so 0x12 gives 512 + 17 = 529.
  const std::pair<PageEntry, KeyCode> cases[] = {
      {E(0x01, 0x01, 0x01), 369},   {E(0x01, 0x01, 0x02), 370},   {E(0x01, 0x01, 0x04), 371},
      {E(0x01, 0x01, 0x03), 0},     {E(0x01, 0x05, 0x01), 353},   {E(0x01, 0x05, 0xFF), 354},
      {E(0x01, 0x05, 0x02), 0},     {E(0x01, 0x02, 0x01), 0},     {E(0x02, 0x02, 0x04), 0x01E},
      {E(0x02, 0x02, 0x00), 0},     {E(0x02, 0x02, 0xE5), 0x036}, {E(0x02, 0x02, 0xCD), 0x120},
      {E(0x02, 0x02, 0x48), 0x045}, {E(0x02, 0x01, 0x22), 0x02A}, {E(0x02, 0x01, 0x00), 0},
      {E(0x02, 0x07, 0x80), 0x15C}, {E(0x03, 0xE2, 0x00), 0x120}, {E(0x03, 0x83, 0x01), 0x16D},
      {E(0x03, 0xE3, 0x00), 0},     {E(0x04, 0x81, 0x00), 0x15E}, {E(0x04, 0x84, 0x00), 0},
      {E(0x04, 0x81, 0x01), 0},     {E(0x05, 0x01, 0x00), 0},     {E(0x05, 0x00, 0x00), 0},
      {E(0x06, 0xA2, 0x01), 512},   {E(0x06, 0xA2, 0x12), 529},   {E(0x06, 0xA1, 0x01), 0},
      {E(0x07, 0x02, 0x04), 0},     {E(0x00, 0x00, 0x00), 0},     {E(0xFF, 0xFF, 0xFF), 0},
  };
  // The bytes are printed as int because a stream would show a uint8_t as a character.
  for (const auto& [entry, code] : cases) {
    EXPECT_EQ(DecodeMatrixEntry(entry), code)
        << int(entry.kind) << " " << int(entry.b1) << " " << int(entry.b2);
  }
}

// The built-in matrix has key A (usage 04) at position 19.
constexpr int kPositionOfA = 19;
// Slot 30 is 0x1E, the key code that the entry 02 02 04 decodes to.
constexpr int kSlotOfA = 30;

struct EncodeCase {
  const char* what;
  KeyAction action;
  PageEntry expected;
};

// Leaves aux at zero, so a test that compares whole records of G keys has to set it.
KeyAction Action(KeyActionType type, std::uint32_t value = 0) {
  KeyAction a;
  a.SetType(type);
  a.value = value;
  return a;
}

class KeyMapPageTest : public ::testing::Test {
 protected:
  // Starts all records at the default action, so a difference from the matrix comes only from what
  // a test assigns.
  void SetUp() override { ResetKeyTable(image->keys); }
  std::unique_ptr<ConfigImage> image = std::make_unique<ConfigImage>();
};

TEST_F(KeyMapPageTest, EncodesEveryAssignmentType) {
  // Ids 3 and 7 differ from their positions 0 and 1, so an encoder sending the id in place of the
  // position would fail.
  image->macros.push_back(NewMacroRecord(u"first", 3));
  image->macros.push_back(NewMacroRecord(u"second", 7));
  // Modifiers go out as a bit with 1 in the second byte, other keys as a usage with 2. Macro id 7
  // is at position 1 and an id that is gone sends 0. Code 0x1001E is not cut to 0x1E, which would
  // be A, but gives usage 0. Launching a program leaves the matrix entry in place, while a text
  // block sends zeros. A function keeps only its low byte.
  const EncodeCase cases[] = {
      {"default", Action(KeyActionType::Default), E(2, 2, 0x04)},
      {"disabled", Action(KeyActionType::Disabled), E(0, 0, 0)},
      {"key B", Action(KeyActionType::Key, 0x030), E(2, 2, 0x05)},
      {"left shift", Action(KeyActionType::Key, 0x02A), E(2, 1, 0x02)},
      {"right win", Action(KeyActionType::Key, 0x15C), E(2, 1, 0x80)},
      {"right ctrl", Action(KeyActionType::Key, 0x11D), E(2, 1, 0x10)},
      {"left button", Action(KeyActionType::Key, 369), E(1, 1, 0x01)},
      {"right button", Action(KeyActionType::Key, 370), E(1, 1, 0x02)},
      {"middle button", Action(KeyActionType::Key, 371), E(1, 1, 0x04)},
      {"wheel up", Action(KeyActionType::Key, 353), E(1, 5, 0x01)},
      {"wheel down", Action(KeyActionType::Key, 354), E(1, 5, 0xFF)},
      {"power: no keyboard usage", Action(KeyActionType::Key, 0x15E), E(2, 2, 0x00)},
      {"mute as a key", Action(KeyActionType::Key, 0x120), E(2, 2, 0xCD)},
      {"code beyond 16 bits", Action(KeyActionType::Key, 0x1001E), E(2, 2, 0x00)},
      {"launch program", Action(KeyActionType::LaunchProgram, 12), E(2, 2, 0x04)},
      {"macro id 7", Action(KeyActionType::PlayMacro, 7), E(5, 1, 1)},
      {"macro id gone", Action(KeyActionType::PlayMacro, 9), E(5, 1, 0)},
      {"stop macro", Action(KeyActionType::StopMacro), E(5, 2, 0)},
      {"text block", Action(KeyActionType::TextBlock, 4), E(0, 0, 0)},
      {"media mute", Action(KeyActionType::Media, 7), E(3, 0xE2, 0x00)},
      {"media first", Action(KeyActionType::Media, 0), E(3, 0x83, 0x01)},
      {"media out of range", Action(KeyActionType::Media, 18), E(0, 0, 0)},
      {"function 10", Action(KeyActionType::Function, 10), E(5, 5, 10)},
      {"function low byte", Action(KeyActionType::Function, 0x1FF), E(5, 5, 0xFF)},
      {"unknown type", Action(static_cast<KeyActionType>(9), 1), E(0, 0, 0)},
  };
  for (const EncodeCase& c : cases) {
    image->Record(1, kSlotOfA) = c.action;
    const KeyMapPage page = EncodeKeyMapPage(image->keys, image->macros, 1, BuiltInDefaultMatrix());
    EXPECT_EQ(EntryAt(page, kPositionOfA), c.expected) << c.what;
    // Every other position is the matrix's.
    KeyMapPage rest = page;
    // With the one changed position put back, the page must equal the matrix, which checks all
    // other positions at once.
    SetEntryAt(rest, kPositionOfA, EntryAt(BuiltInDefaultMatrix(), kPositionOfA));
    EXPECT_EQ(rest, BuiltInDefaultMatrix()) << c.what;
    // The other pages are untouched by page 1's records.
    EXPECT_EQ(EncodeKeyMapPage(image->keys, image->macros, 0, BuiltInDefaultMatrix()), BuiltInDefaultMatrix());
  }
}

TEST_F(KeyMapPageTest, PositionsWithoutAKeyAreSentAsTheMatrixHasThem) {
  // Disables every slot, so an entry that still goes out unchanged can only belong to a position
  // without a key.
  for (KeyAction& record : image->keys) record = Action(KeyActionType::Disabled);
  const KeyMapPage page = EncodeKeyMapPage(image->keys, image->macros, 0, BuiltInDefaultMatrix());
  for (int position = 0; position < kKeyPositionCount; ++position) {
    const PageEntry factory = EntryAt(BuiltInDefaultMatrix(), position);
    const PageEntry expected = DecodeMatrixEntry(factory) == 0 ? factory : E(0, 0, 0);
    EXPECT_EQ(EntryAt(page, position), expected) << position;
  }
  // Position 0 holds 05 00 00 in the matrix, which decodes to no key and so passes through.
  EXPECT_EQ(EntryAt(page, 0), E(5, 0, 0));
}

TEST_F(KeyMapPageTest, GKeysOfTheMatrixUseTheirSlots) {
  KeyMapPage matrix = BuiltInDefaultMatrix();
  // The count 10 gives code 512 + 9 = 521, whose record is in slot 265.
  SetEntryAt(matrix, 70, E(6, 0xA2, 10));  // G1 of bank B
  image->macros.push_back(NewMacroRecord(u"m", 1));
  image->macros.push_back(NewMacroRecord(u"n", 2));
  image->Record(2, 265) = Action(KeyActionType::PlayMacro, 2);
  const KeyMapPage page = EncodeKeyMapPage(image->keys, image->macros, 2, matrix);
  // Macro id 2 is second in the list, so the last byte is its position, 1.
  EXPECT_EQ(EntryAt(page, 70), E(5, 1, 1));

  std::array<KeyAction, kKeySlotsPerPage> records{};
  DecodeKeyMapPage(page, matrix, records);
  EXPECT_EQ(records[265].Type(), KeyActionType::PlayMacro);
  // Decoding has no macro list and returns position plus one; this equals the id because the ids
  // here are 1 and 2 in order.
  EXPECT_EQ(records[265].value, 2u);
  // The record assigned above had aux zero, so this value is the decoder's own, set by slot as in
  // a fresh page.
  EXPECT_EQ(records[265].aux, 0x1301);
}

TEST(DecodeKeyMapPage, TheDefaultMatrixDecodesToAFreshPage) {
  std::array<KeyAction, kKeySlotsPerPage> records;
  // Old content that decoding must replace, including in slots that no position of the matrix
  // refers to.
  records.fill(Action(KeyActionType::Key, 5));
  DecodeKeyMapPage(BuiltInDefaultMatrix(), BuiltInDefaultMatrix(), records);
  std::array<KeyAction, kKeySlotsPerPage> fresh{};
  ResetKeyTable(fresh);
  EXPECT_EQ(records, fresh);
  EXPECT_EQ(records[256].aux, 0x0301);
  EXPECT_EQ(records[0].type, 0);
}

TEST(DecodeKeyMapPage, EveryEntryKind) {
  struct Case {
    PageEntry entry;
    KeyActionType type;
    std::uint32_t value;
  };
  // Equality with the matrix is tested first, so A's own entry gives Default and not Key 0x01E.
  // Right shift is accepted both as usage E5 and as modifier bit 0x20. Kinds 4 and 6 name keys in
  // a matrix but are not assignments, so here they give Disabled, as does whatever else is not
  // recognised.
  const Case cases[] = {
      {E(2, 2, 0x04), KeyActionType::Default, 0},  // equal to the matrix
      {E(5, 1, 4), KeyActionType::PlayMacro, 5},
      {E(5, 2, 7), KeyActionType::StopMacro, 0},
      {E(5, 5, 3), KeyActionType::Function, 3},
      {E(5, 3, 0), KeyActionType::Disabled, 0},
      {E(3, 0xE2, 0), KeyActionType::Media, 7},
      {E(3, 0xE3, 0), KeyActionType::Disabled, 0},
      {E(1, 1, 2), KeyActionType::Key, 370},
      {E(1, 5, 0xFF), KeyActionType::Key, 354},
      {E(1, 1, 3), KeyActionType::Disabled, 0},
      {E(1, 2, 1), KeyActionType::Disabled, 0},
      {E(2, 2, 0x05), KeyActionType::Key, 0x030},
      {E(2, 2, 0x00), KeyActionType::Disabled, 0},
      {E(2, 2, 0xE5), KeyActionType::Key, 0x036},
      {E(2, 1, 0x20), KeyActionType::Key, 0x036},
      {E(2, 1, 0x00), KeyActionType::Disabled, 0},
      {E(2, 3, 0x01), KeyActionType::Disabled, 0},
      {E(0, 0, 0), KeyActionType::Disabled, 0},
      {E(4, 0x81, 0), KeyActionType::Disabled, 0},
      {E(6, 0xA2, 1), KeyActionType::Disabled, 0},
      {E(9, 9, 9), KeyActionType::Disabled, 0},
  };
  for (const Case& c : cases) {
    KeyMapPage page = BuiltInDefaultMatrix();
    SetEntryAt(page, kPositionOfA, c.entry);
    std::array<KeyAction, kKeySlotsPerPage> records{};
    DecodeKeyMapPage(page, BuiltInDefaultMatrix(), records);
    EXPECT_EQ(records[kSlotOfA].Type(), c.type) << int(c.entry.kind) << " " << int(c.entry.b1);
    EXPECT_EQ(records[kSlotOfA].value, c.value) << int(c.entry.kind) << " " << int(c.entry.b1);
  }
}

TEST(DecodeKeyMapPage, PositionsWithoutAKeyAreSkipped) {
  KeyMapPage page = BuiltInDefaultMatrix();
  // Both entries would be valid assignments elsewhere; here the matrix names no key, so there is
  // no slot to store them in.
  SetEntryAt(page, 0, E(2, 2, 0x05));  // the matrix has 05 00 00 there
  SetEntryAt(page, 6, E(5, 1, 0));     // and 00 00 00 here
  std::array<KeyAction, kKeySlotsPerPage> records{};
  DecodeKeyMapPage(page, BuiltInDefaultMatrix(), records);
  std::array<KeyAction, kKeySlotsPerPage> fresh{};
  ResetKeyTable(fresh);
  EXPECT_EQ(records, fresh);
}

TEST_F(KeyMapPageTest, EveryPictureKeyDecodesToWhatWasEncoded) {
  // Every key of the picture at its position, G1..G9 at spare ones.
  const KeyMapPage matrix = sim::SimulatorDefaultMatrix();
  // Ids 1 to 5 in list order, so that position plus one gives the id back and PlayMacro 4 survives
  // the round trip.
  for (int n = 1; n <= 5; ++n) image->macros.push_back(NewMacroRecord(u"m", static_cast<std::uint16_t>(n)));
  // Text blocks and program launches are left out: they encode like Disabled and Default, so
  // decoding could not bring them back.
  const KeyAction choices[] = {
      Action(KeyActionType::Disabled),       Action(KeyActionType::Key, 0x030),
      Action(KeyActionType::Key, 0x138),     Action(KeyActionType::Key, 371),
      Action(KeyActionType::Key, 354),       Action(KeyActionType::PlayMacro, 4),
      Action(KeyActionType::StopMacro),      Action(KeyActionType::Media, 12),
      Action(KeyActionType::Function, 6),    Action(KeyActionType::Default),
      Action(KeyActionType::Key, 0x120),     Action(KeyActionType::Key, 0x15C),
  };
  int i = 0;
  std::array<KeyAction, kKeySlotsPerPage> expected{};
  ResetKeyTable(expected);
  for (int position = 0; position < kKeyPositionCount; ++position) {
    const KeyCode code = DecodeMatrixEntry(EntryAt(matrix, position));
    if (code == 0) continue;
    const int slot = *KeySlotOfCode(code);
    // The counter moves only for positions with a key. A choice that encodes to the key's own
    // matrix entry would come back as Default, so reordering the choices can break the comparison.
    KeyAction action = choices[i++ % std::size(choices)];
    // The decoder fills aux by slot, so the expected record needs the same value or the G keys
    // would differ.
    action.aux = GKeyAux(slot);
    image->Record(0, slot) = action;
    expected[static_cast<std::size_t>(slot)] = action;
  }
  // Makes sure no key was passed over: the picture's 104 and nine G keys.
  ASSERT_EQ(i, 104 + 9);
  const KeyMapPage page = EncodeKeyMapPage(image->keys, image->macros, 0, matrix);
  std::array<KeyAction, kKeySlotsPerPage> decoded{};
  DecodeKeyMapPage(page, matrix, decoded);
  for (int slot = 0; slot < kKeySlotsPerPage; ++slot) {
    EXPECT_EQ(decoded[static_cast<std::size_t>(slot)], expected[static_cast<std::size_t>(slot)]) << slot;
  }
}

TEST(DefaultMatrix, BuiltInContentUntilTheKeyboardsIsRead) {
  EXPECT_EQ(CurrentDefaultMatrix(), BuiltInDefaultMatrix());
  EXPECT_EQ(EntryAt(BuiltInDefaultMatrix(), 53), E(5, 2, 2));
  EXPECT_EQ(EntryAt(BuiltInDefaultMatrix(), 62), E(2, 2, 0x48));
  EXPECT_EQ(EntryAt(BuiltInDefaultMatrix(), 63), E(0, 0, 0));
  // Almost all zeros, so it cannot be mistaken for the built-in matrix.
  KeyMapPage other{};
  other[0] = 2;
  SetCurrentDefaultMatrix(other);
  EXPECT_EQ(CurrentDefaultMatrix(), other);
  // The current matrix is shared by the whole process, so the built-in one is put back for tests
  // that run later.
  SetCurrentDefaultMatrix(BuiltInDefaultMatrix());
}

TEST(MediaTable, EntriesNameTheirConsumerUsage) {
  for (int i = 0; i < kMediaCount; ++i) {
    const MediaEntry& m = MediaTable()[static_cast<std::size_t>(i)];
    // Each row must agree with the usage table, and its usage must lead back to the same index,
    // which would fail for a usage listed twice.
    EXPECT_EQ(CodeOfUsagePair({usage_page::kConsumer, m.usage}), m.code) << i;
    EXPECT_EQ(MediaIndexOfUsage(m.usage), i);
  }
  // A usage without a row gives -1, since 0 is a valid index.
  EXPECT_EQ(MediaIndexOfUsage(0xE3), -1);
}

}  // namespace
}  // namespace tolvaren
