#include "xkb/keyboard_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tolvaren {
namespace {

// evdev codes of a few keys, by their US legends.
constexpr unsigned kGrave = 41, k1 = 2, k2 = 3, kMinus = 12, kQ = 16, kW = 17, kY = 21, kLeftBracket = 26,
                   kA = 30, kSemicolon = 39, kZ = 44, kM = 50, kEsc = 1, kEnter = 28, kSpace = 57, kKp1 = 79,
                   kF1 = 59;

struct LabelCase {
  const char* layout;
  const char* variant;
  unsigned evdev;
  const char* label;  // nullptr: the key keeps its own name
};

class LayoutLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LayoutLabels, FollowTheLayout) {
  const LabelCase& c = GetParam();
  const std::optional<std::string> label = KeyboardLayout::Named(c.layout, c.variant).LabelOfEvdevKey(c.evdev);
  if (c.label) {
    EXPECT_EQ(label, c.label);
  } else {
    EXPECT_EQ(label, std::nullopt) << *label;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutLabels,
    ::testing::Values(
        // French: A and Q, Z and W trade places, M sits right of L, the
        // number row prints its unshifted symbols (lower case é: its shifted
        // symbol is the digit).
        LabelCase{"fr", "", kQ, "A"}, LabelCase{"fr", "", kA, "Q"}, LabelCase{"fr", "", kW, "Z"},
        LabelCase{"fr", "", kZ, "W"}, LabelCase{"fr", "", kSemicolon, "M"}, LabelCase{"fr", "", kM, ","},
        LabelCase{"fr", "", k1, "&"}, LabelCase{"fr", "", k2, "\u00e9"},
        // Keys the layout does not change, and keys that print nothing.
        LabelCase{"fr", "", kEsc, nullptr}, LabelCase{"fr", "", kEnter, nullptr},
        LabelCase{"fr", "", kSpace, nullptr}, LabelCase{"fr", "", kKp1, nullptr},
        LabelCase{"fr", "", kF1, nullptr},
        // German: Y and Z trade places; umlauts as capitals; the dead
        // circumflex shows its accent.
        LabelCase{"de", "", kY, "Z"}, LabelCase{"de", "", kZ, "Y"}, LabelCase{"de", "", kQ, nullptr},
        LabelCase{"de", "", kMinus, "\u00df"}, LabelCase{"de", "", kLeftBracket, "\u00dc"},
        LabelCase{"de", "", kGrave, "^"}, LabelCase{"de", "nodeadkeys", kGrave, "^"},
        // US: nothing changes.
        LabelCase{"us", "", kQ, nullptr}, LabelCase{"us", "", kGrave, nullptr}));

TEST(KeyboardLayout, UsAndUnknownLayoutsLabelNothing) {
  EXPECT_TRUE(KeyboardLayout::Named("us").Labels().empty());
  EXPECT_TRUE(KeyboardLayout::Named("no-such-layout").Labels().empty());
  EXPECT_TRUE(KeyboardLayout::Named("").Labels().empty());
  EXPECT_TRUE(KeyboardLayout().Labels().empty());
}

TEST(KeyboardLayout, WithoutAnXDisplayTheEnvironmentNamesTheLayout) {
  const char* display = std::getenv("DISPLAY");
  const std::string savedDisplay = display ? display : "";
  unsetenv("DISPLAY");
  setenv("XKB_DEFAULT_LAYOUT", "de", 1);
  const KeyboardLayout layout = KeyboardLayout::OfDesktop();
  unsetenv("XKB_DEFAULT_LAYOUT");
  if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
  EXPECT_EQ(layout.LabelOfEvdevKey(kY), "Z");
}

TEST(KeyboardLayout, SystemFileNamesLayoutAndVariant) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "tolvaren-keyboard-test";
  std::ofstream(file) << "# KEYBOARD CONFIGURATION FILE\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"fr,us\"\n"
                         "XKBVARIANT='oss'\nXKBOPTIONS=\"\"\n";
  const LayoutNames names = ReadLayoutNames(file.string());
  std::filesystem::remove(file);
  EXPECT_EQ(names.layout, "fr,us");
  EXPECT_EQ(names.variant, "oss");
  EXPECT_EQ(ReadLayoutNames("/nonexistent/keyboard").layout, "");
  // The first of several layouts is the one shown.
  EXPECT_EQ(KeyboardLayout::Named(names.layout, "oss,").LabelOfEvdevKey(kQ), "A");
}

}  // namespace
}  // namespace tolvaren
