/*
 * Checks that stable names and key codes convert both ways, and pins how typed names are read. The
 * first test starts from the name list, then from the key table and the picture's buttons, so that
 * a key left out of the list is noticed too.
 */
#include "keys/stable_key_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "keys/key_buttons.h"
#include "keys/key_table.h"

namespace tolvaren {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

// Every key of the table but the repeated Right Shift row has exactly one
// name, usable as a word of a KEY=ACTION argument, unique ignoring case.
TEST(StableKeyNames, EveryTableKeyHasOneUsableName) {
  std::set<std::string> seen;
  for (const StableKeyName& n : StableKeyNames()) {
    EXPECT_FALSE(n.name.empty());
    EXPECT_EQ(n.name.find_first_of("= \t"), std::string_view::npos) << n.name;
    EXPECT_TRUE(seen.insert(Lower(n.name)).second) << "twice: " << n.name;
    EXPECT_EQ(CodeOfStableName(n.name), n.code) << n.name;
    EXPECT_EQ(StableNameOfCode(n.code), n.name);
  }
  // The loop above sees only codes that have a name; this one finds keys without one.
  for (int row = 0; row < kKeyRowCount; ++row) {
    const KeyCode code = CodeOfRow(row);
    if (!KeyTable()[std::size_t(row)].HasKey() || code == key::kRightShiftExtended) continue;
    EXPECT_FALSE(StableNameOfCode(code).empty()) << "code " << code;
  }
  for (const KeyButton& button : KeyButtons()) {
    if (button.code != key::kNone) {
      EXPECT_FALSE(StableNameOfCode(button.code).empty()) << button.code;
    }
  }
  EXPECT_TRUE(StableNameOfCode(key::kRightShiftExtended).empty());
}

TEST(StableKeyNames, NamesAreReadIgnoringCaseWithTheGKeyBanks) {
  struct Case {
    const char* text;
    std::optional<KeyCode> code;
  };
  // Bank B continues the numbering of bank A, so B:G1 is 9 + 1 = 10 and B:G9 is 18. A bank prefix
  // is accepted once and only before a G key: "A:B:G1" and "A:Q" give nothing.
  const Case cases[] = {
      {"capslock", 0x03A},        {"CAPSLOCK", 0x03A},  {"NumEnter", 0x11C},   {"equal", 0x00D},
      {"G1", GKeyCode(1)},        {"a:g1", GKeyCode(1)}, {"A:G9", GKeyCode(9)}, {"B:G1", GKeyCode(10)},
      {"b:g9", GKeyCode(18)},     {"A:B:G1", std::nullopt}, {"A:Q", std::nullopt}, {"G10", std::nullopt},
      {"Caps Lock", std::nullopt}, {"", std::nullopt},   {"A:", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOfStableName(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace tolvaren
