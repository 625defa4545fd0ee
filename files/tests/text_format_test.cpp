/*
 * Pins what FormatText writes for the conversions it supports, what it leaves as it stands, and
 * which argument kinds FormatArgumentKinds reports for the same syntax.
 */
#include "files/text_format.h"

#include <gtest/gtest.h>

namespace tolvaren {
namespace {

TEST(FormatText, FillsInTheConversionsOfLanguageTexts) {
  EXPECT_EQ(FormatText("The file %s is not a profile file.", {"/home/u/a.fwc"}),
            "The file /home/u/a.fwc is not a profile file.");
  EXPECT_EQ(FormatText("At most %d macros.", {100}), "At most 100 macros.");
  EXPECT_EQ(FormatText("Unknown key 0x%04X", {0x1A}), "Unknown key 0x001A");
  EXPECT_EQ(FormatText("%x|%o|%#x|%u", {255, 8, 255, 7u}), "ff|10|0xff|7");
  // Width counts the sign: -42 in five places gets two zeros after the minus.
  EXPECT_EQ(FormatText("[%5s][%-4d][%+d][%05d][%.3d]", {"ab", 7, 3, -42, 5}),
            "[   ab][7   ][+3][-0042][005]");
  // Precision counts characters, not bytes: two of the three characters are kept, which is six of
  // nine bytes.
  EXPECT_EQ(FormatText("%.2s", {"\xE9\x94\xAE\xE7\x9B\x98\xE9\x94\xAE"}), "\xE9\x94\xAE\xE7\x9B\x98");
  EXPECT_EQ(FormatText("100%% sure", {}), "100% sure");
  EXPECT_EQ(FormatText("%ld and %ls", {5, "x"}), "5 and x");  // length modifiers are ignored
}

TEST(FormatText, NeverLetsTheTextReachBeyondItsArguments) {
  EXPECT_EQ(FormatText("%s and %s", {"one"}), "one and %s");
  // An unsupported conversion takes no argument, so '*' never reads a width from the list.
  EXPECT_EQ(FormatText("%n%p%f%*d", {1, 2}), "%n%p%f%*d");
  // Five digits exceed the three allowed for a width.
  EXPECT_EQ(FormatText("%99999d", {1}), "%99999d");
  EXPECT_EQ(FormatText("50%", {1}), "50%");
  EXPECT_EQ(FormatText("%d", {"text"}), "text");
  EXPECT_EQ(FormatText("%s", {12}), "12");
}

TEST(FormatText, ArgumentKinds) {
  EXPECT_EQ(FormatArgumentKinds("no conversions"), "");
  EXPECT_EQ(FormatArgumentKinds("%s"), "s");
  // "%%" leaves no mark in the kinds.
  EXPECT_EQ(FormatArgumentKinds("code %04X of %s, 100%%"), "ds");
  EXPECT_EQ(FormatArgumentKinds("%n"), "?");
  EXPECT_EQ(FormatArgumentKinds("100%"), "?");
}

}  // namespace
}  // namespace tolvaren
