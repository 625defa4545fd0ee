#include "keys/key_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace tolvaren {
namespace {

// The table's data: counts and uniqueness catch a mistyped row.
TEST(KeyTableData, RowsListIndexesAndDeviceCodesAreConsistent) {
  int rowsWithKey = 0;
  std::map<std::uint16_t, int> listed;
  for (int row = 0; row < kKeyRowCount; ++row) {
    const KeyRow& r = KeyTable()[static_cast<std::size_t>(row)];
    if (!r.HasKey()) {
      EXPECT_EQ(r.listIndex, kNoListIndex) << row;
      EXPECT_EQ(r.deviceCode, 0) << row;
      continue;
    }
    ++rowsWithKey;
    if (row != 182) ++listed[r.listIndex];  // row 182 repeats Right Shift
  }
  EXPECT_EQ(rowsWithKey, 157);
  for (std::uint16_t i = 0; i <= 110; ++i) EXPECT_EQ(listed[i], 1) << "list index " << i;
  for (std::uint16_t n = 1; n <= 45; ++n) EXPECT_EQ(listed[0x8000 + n], 1) << "unlisted " << n;
  EXPECT_EQ(listed.size(), 111u + 45u);
}

TEST(KeyTableRows, CodeAndRowRules) {
  EXPECT_EQ(RowOfCode(0x001), 1);
  EXPECT_EQ(RowOfCode(0x145), 197);
  EXPECT_EQ(RowOfCode(0x045), 69);
  EXPECT_EQ(RowOfCode(0x0D3), RowOfCode(0x153));
  EXPECT_EQ(RowOf(0x0D3)->englishName, "Delete");
  EXPECT_EQ(RowOfCode(0x1FF), 127);
  EXPECT_FALSE(RowOfCode(512).has_value());
  EXPECT_EQ(RowOf(0xFFFF), nullptr);
  for (int row = 0; row < kKeyRowCount; ++row) EXPECT_EQ(RowOfCode(CodeOfRow(row)), row);
  EXPECT_EQ(CodeOfRow(128 + 0x45), 0x145);
  EXPECT_EQ(RowOf(0x145)->englishName, "Num Lock");
  EXPECT_EQ(RowOf(0x045)->englishName, "Pause");
}

TEST(KeyTableListIndex, FirstRowWins) {
  EXPECT_EQ(CodeOfListIndex(103), 0x036);
  EXPECT_EQ(ListIndexOfCode(0x136), 103);
  EXPECT_EQ(CodeOfListIndex(0), 0x01E);
  EXPECT_EQ(CodeOfListIndex(0x8012), 0x054);
  EXPECT_EQ(CodeOfListIndex(111), 0);
  EXPECT_EQ(ListIndexOfCode(0x055), kNoListIndex);
  EXPECT_EQ(ListIndexOfCode(600), kNoListIndex);
}

struct PairCase {
  KeyCode code;
  UsagePair pair;
};

TEST(KeyTableUsage, PairOfCode) {
  const PairCase cases[] = {
      {0x120, {7, 0xCD}},    // Mute: media codes are the keyboard's own
      {0x171, {2, 0xF1}},    // Left Button
      {0x162, {2, 0xF5}},    // Roll Down
      {0x15E, {1, 0x81}},    // Power
      {0x163, {1, 0x83}},    // Wake
      {0x01E, {7, 0x04}},    // A
      {0x146, {7, 0x48}},    // Break shares Pause's usage
      {0x054, {0, 0}},       // Sys Req has no device code
      {0x000, {0, 0}},
      {0x0FE, {0, 0}},       // an empty row
      {600, {0, 0}},         // no row
  };
  for (const PairCase& c : cases) EXPECT_EQ(UsagePairOfCode(c.code), c.pair) << std::hex << c.code;
}

TEST(KeyTableUsage, CodeOfPair) {
  const PairCase cases[] = {
      {0x120, {12, 0xE2}},   // consumer Mute through the media usage table
      {0x000, {12, 0xE3}},   // not in the table
      {0x000, {12, 0x000}},  // unused table entries never match
      {0x130, {12, 0xE9}},   // V+
      {0x000, {2, 0xF1}},    // mouse pairs do not convert back
      {0x045, {7, 0x48}},    // Pause, not Break
      {0x036, {7, 0xE5}},    // row 54, not 182
      {0x000, {7, 0x00}},
      {0x15E, {1, 0x81}},
      {0x000, {1, 0x84}},
      {0x000, {1, 0x0102}},
      {0x000, {7, 0x148}},   // beyond a byte
      {0x000, {3, 0x04}},
  };
  for (const PairCase& c : cases) {
    EXPECT_EQ(CodeOfUsagePair(c.pair), c.code) << c.pair.page << "/" << std::hex << c.pair.usage;
  }
}

TEST(KeyTableUsage, EveryKeyWithAKeyboardUsageConvertsBack) {
  for (int row = 1; row < kKeyRowCount; ++row) {
    const KeyCode code = CodeOfRow(row);
    const UsagePair pair = UsagePairOfCode(code);
    if (pair.page != usage_page::kKeyboard && pair.page != usage_page::kGenericDesktop) continue;
    const KeyCode expected = code == 0x146 ? 0x045 : code == 0x136 ? 0x036 : code;
    EXPECT_EQ(CodeOfUsagePair(pair), expected) << std::hex << code;
  }
}

TEST(KeyTableUsage, MediaUsagesNameTheirMediaKeys) {
  for (std::size_t i = 0; i < 18; ++i) {
    const KeyCode code = CodeOfUsagePair({usage_page::kConsumer, MediaUsageTable()[i]});
    ASSERT_NE(code, 0) << i;
    EXPECT_EQ(RowOf(code)->deviceCode, 0xC0 + i);
  }
}

TEST(KeyTableInput, VirtualKeys) {
  const std::pair<unsigned, KeyCode> cases[] = {
      {0x0D, 0x01C}, {0x2C, 0x137}, {0xA1, 0x036}, {0x10, 0x02A}, {0x11, 0x01D}, {0x12, 0x038},
      {0x03, 0x146}, {0xE2, 0x056}, {0xC1, 0x073}, {0xC2, 0x07E}, {0xE9, 0x071}, {0xEB, 0x07B},
      {0xA6, 0x16A}, {0xAD, 0x120}, {0xB7, 0x121}, {0x5F, 0x15F}, {0xD1, 0x161}, {0xD2, 0x162},
      {0x8B, 0x152}, {0x8C, 0x153}, {0x41, 0x01E}, {0x5A, 0x02C}, {0x30, 0x00B}, {0x39, 0x00A},
      {0x60, 0x052}, {0x69, 0x049}, {0x70, 0x03B}, {0x7A, 0x057}, {0x7B, 0x058}, {0x90, 0x145},
      {0x13, 0x045}, {0xA3, 0x11D}, {0xA5, 0x138}, {0x5B, 0x15B}, {0x01, 0x000}, {0x02, 0x000},
      {0x04, 0x000}, {0xFF, 0x000}, {0x100, 0x000},
  };
  for (const auto& [vk, code] : cases) EXPECT_EQ(CodeOfVirtualKey(vk), code) << std::hex << vk;
  // The two rows chosen for 0x9C and 0x9D carry no key.
  EXPECT_FALSE(RowOf(CodeOfVirtualKey(0x9C))->HasKey());
  EXPECT_EQ(RowOfCode(CodeOfVirtualKey(0x9D)), 213);
  for (unsigned vk = 0; vk < 256; ++vk) {
    const KeyCode code = CodeOfVirtualKey(vk);
    if (code != 0 && vk != 0x9C && vk != 0x9D) {
      EXPECT_TRUE(RowOf(code)->HasKey()) << std::hex << vk;
    }
  }
}

std::uint32_t LParam(unsigned scan, bool extended) {
  return (scan << 16) | (extended ? 1u << 24 : 0u) | 1u;
}

TEST(KeyTableInput, KeyboardMessages) {
  struct Case {
    unsigned vk;
    std::uint32_t lParam;
    KeyCode code;
  };
  const Case cases[] = {
      {0x13, LParam(0x46, true), 0x045},   // Ctrl+Pause arrives as E0 46: Pause
      {0x0D, LParam(0x00, false), 0x01C},  // no scan code: from the virtual key, Enter
      {0x0D, LParam(0x1C, true), 0x11C},   // Num Enter
      {0x2C, LParam(0x54, false), 0x137},  // Alt+Print: Sys Req becomes Print Screen
      {0xA1, LParam(0x36, true), 0x036},   // Right Shift with a stray extended flag
      {0x90, LParam(0x45, true), 0x145},   // Num Lock
      {0x13, LParam(0x45, false), 0x045},  // Pause
      {0x41, LParam(0x1E, false), 0x01E},
      {0xFF, LParam(0x00, false), 0x000},  // 0xFF never goes through the virtual key
      {0x2C, LParam(0x00, false), 0x137},  // virtual key Print Screen
      {0x03, LParam(0x00, false), 0x045},  // virtual key Break becomes Pause
      {0x11, LParam(0x00, true), 0x01D},   // scan byte 0 with the flag: still the virtual key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeOfKeyMessage(c.vk, c.lParam), c.code) << std::hex << c.vk << " " << c.lParam;
  }
}

TEST(KeyTableInput, ReleaseOnlyKeys) {
  std::set<KeyCode> releaseOnly;
  for (KeyCode c = 0; c < 0x200; ++c) {
    if (IsReleaseOnlyKey(c)) releaseOnly.insert(c);
  }
  EXPECT_EQ(releaseOnly, (std::set<KeyCode>{0x054, 0x071, 0x072, 0x137}));
}

TEST(KeyTableModifiers, BitsAndCodes) {
  EXPECT_EQ(CodeOfModifierByte(0x22), 0x02A);
  EXPECT_EQ(CodeOfModifierByte(0x00), 0);
  EXPECT_EQ(CodeOfModifierByte(0x80), 0x15C);
  EXPECT_EQ(CodeOfModifierByte(0x50), 0x11D);
  const KeyCode byBit[8] = {0x01D, 0x02A, 0x038, 0x15B, 0x11D, 0x036, 0x138, 0x15C};
  for (int bit = 0; bit < 8; ++bit) {
    EXPECT_EQ(CodeOfModifierByte(static_cast<std::uint8_t>(1 << bit)), byBit[bit]);
    EXPECT_EQ(ModifierBitOfCode(byBit[bit]), 1 << bit);
  }
  EXPECT_EQ(ModifierBitOfCode(0x136), 0);
  EXPECT_EQ(ModifierBitOfCode(0x01E), 0);
  EXPECT_EQ(ModifierBitOfCode(0x000), 0);
}

class KeyNames : public ::testing::Test {
 protected:
  std::map<std::string, std::string, std::less<>> texts{
      {"IDS_KEYBOARD_A", "A"},
      {"IDS_KEYBOARD_SYSREQ", "Sys Req"},
      {"IDS_KEYBOARD_ESC", ""},
      {"IDS_KEYBOARD_B", "#Error"},
      {"UNKNOWN_KEY", "Unknown key (0x%04X)"}};
  LangLookup lookup = [this](std::string_view key) {
    const auto it = texts.find(key);
    return it == texts.end() ? std::string() : it->second;
  };
};

TEST_F(KeyNames, NamesComeFromTheLanguageTexts) {
  EXPECT_EQ(NameOfCode(0x01E, lookup), "A");
  EXPECT_EQ(NameOfListIndex(0, lookup), "A");
  EXPECT_EQ(NameOfListIndex(0x8012, lookup), "Sys Req");
  EXPECT_EQ(NameOfListIndex(kNoListIndex, lookup), "");
  EXPECT_EQ(NameOfListIndex(0x802D, lookup), "");  // F13 has no string id
}

TEST_F(KeyNames, MissingOrEmptyTextsShowTheCode) {
  EXPECT_EQ(NameOfCode(0x001, lookup), "Unknown key (0x0001)");  // empty text
  EXPECT_EQ(NameOfCode(0x01F, lookup), "Unknown key (0x001F)");  // missing text
  EXPECT_EQ(NameOfCode(0x030, lookup), "Unknown key (0x0030)");  // as GetLangText says missing
  EXPECT_EQ(NameOfCode(0x064, lookup), "Unknown key (0x0064)");  // no string id
  EXPECT_EQ(NameOfCode(512, lookup), "Unknown key (0x0200)");    // no row
  EXPECT_EQ(NameOfCode(0x01E, LangLookup()), "");
}

// The shipped language file names every key of the table.
TEST(KeyNamesInTheLanguageFile, EveryKeyHasAName) {
  const LangLookup texts = LangTextsOf(0);
  for (int row = 1; row < kKeyRowCount; ++row) {
    const KeyRow& r = KeyTable()[static_cast<std::size_t>(row)];
    if (r.stringId.empty()) continue;
    EXPECT_NE(texts(r.stringId), "#Error") << r.stringId;
  }
  EXPECT_EQ(NameOfCode(0x01E, texts), "A");
  EXPECT_EQ(NameOfCode(700, texts), "Key 0x02BC");
}

}  // namespace
}  // namespace tolvaren
