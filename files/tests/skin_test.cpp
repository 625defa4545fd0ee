/*
 * Checks how rectangles written in a skin INI file end up on controls. The parsing tests feed
 * texts to ParseSkinRect alone; the placement tests write a small INI file, run a Place function
 * on a FakeButton and look at what the button recorded. The remaining tests cover the screen
 * pictures, the limits on picture paths and the names of key entries. A position of 1,1 runs
 * through all of it: it is what unreadable numbers turn into, and it disables an image button.
 */
#include "files/skin.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "files/tests/temp_dir.h"

namespace tolvaren {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// A stand-in for a widget: it keeps the state the placement gives it.
struct FakeButton : SkinImageButton {
  // The starting size differs from the sizes in the INI file, so a test can tell whether a
  // placement kept or replaced it.
  SkinRect geometry{0, 0, 50, 20};
  // Stays -1 until a placement sets a face offset.
  int faceX = -1;
  int faceY = -1;
  bool enabled = true;
  // Counts calls of MoveSkinControl; SetSkinGeometry leaves it alone.
  int repaints = 0;

  void SetSkinGeometry(const SkinRect& rect) override { geometry = rect; }
  void MoveSkinControl(int x, int y) override {
    geometry.x = x;
    geometry.y = y;
    ++repaints;
  }
  void SetFaceOffset(int x, int y) override {
    faceX = x;
    faceY = y;
  }
  void DisableSkinButton() override { enabled = false; }
};

struct ParseCase {
  const char* value;
  SkinRect expected;
};

// GoogleTest finds this through the argument's namespace and uses it to show a failing case by its
// text instead of its raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << '"' << c.value << '"'; }

class SkinRectParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SkinRectParsing, ReadsFourNumbers) {
  EXPECT_EQ(ParseSkinRect(GetParam().value), GetParam().expected);
}

// Each number starts as 1 and reading stops at the first break. In "7 ,8,9,9" the 7 is taken, but
// a blank follows instead of a comma, so the other three stay 1. Anything after the fourth number
// is ignored, and a number too large for int is held at 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Values, SkinRectParsing,
    ::testing::Values(ParseCase{"10,20,30,40", {10, 20, 30, 40}},
                      ParseCase{"10,20,30,40,x", {10, 20, 30, 40}},
                      ParseCase{"10,20,30,40junk", {10, 20, 30, 40}},
                      ParseCase{" 10, 20,\t30, -4", {10, 20, 30, -4}},
                      ParseCase{"1,1,1,1,x", {1, 1, 1, 1}},
                      ParseCase{"7,8", {7, 8, 1, 1}},          // missing numbers stay 1
                      ParseCase{"7 ,8,9,9", {7, 1, 1, 1}},     // the comma must follow the number
                      ParseCase{"abc", {1, 1, 1, 1}},
                      ParseCase{"", {1, 1, 1, 1}},
                      ParseCase{"99999999999,0,0,0", {2147483647, 0, 0, 0}}));

class SkinPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(ini_,
               "[SCREEN]\nMain=main.jpg\n"
               "[BUTTONINFO]\n"
               "CONTROL_OK=10,20,30,40\n"
               "UNUSED=1,1,80,20\n"
               "ALMOST=1,2,80,20\n"
               "LEFT_ARROW=300,400,16,24\n"
               "[BUTTONINFO2]\n"
               "UP_ARROW_LEFT1=500,600,9,9\n");
  }
  TempDir dir_;
  // Must stay below dir_, since members are initialised in the order of declaration and this one
  // uses the folder.
  std::filesystem::path ini_ = dir_ / "Main.ini";
  FakeButton button_;
};

// The lower-case name shows that keys are found regardless of case. The face offset equals the
// rectangle's own position.
TEST_F(SkinPlacement, ImageButtonTakesRectangleAndFaceOffset) {
  EXPECT_EQ(PlaceImageButton(button_, ini_, kSkinButtonSection, "control_ok"),
            (SkinRect{10, 20, 30, 40}));
  EXPECT_EQ(button_.geometry, (SkinRect{10, 20, 30, 40}));
  EXPECT_EQ(button_.faceX, 10);
  EXPECT_EQ(button_.faceY, 20);
  EXPECT_TRUE(button_.enabled);
}

// The position alone decides: 1,1 disables even at 80 by 20, while 1,2 does not.
TEST_F(SkinPlacement, ImageButtonAtOneOneIsDisabled) {
  PlaceImageButton(button_, ini_, kSkinButtonSection, "UNUSED");
  EXPECT_EQ(button_.geometry, (SkinRect{1, 1, 80, 20}));
  EXPECT_FALSE(button_.enabled);

  FakeButton other;
  PlaceImageButton(other, ini_, kSkinButtonSection, "ALMOST");
  EXPECT_TRUE(other.enabled);
}

// A missing entry parses like an empty text, giving 1,1,1,1, and that position disables an image
// button.
TEST_F(SkinPlacement, MissingKeyOrFileLeavesADisabledOnePixelButton) {
  PlaceImageButton(button_, ini_, kSkinButtonSection, "FUNC_G9");
  EXPECT_EQ(button_.geometry, (SkinRect{1, 1, 1, 1}));
  EXPECT_FALSE(button_.enabled);

  FakeButton other;
  PlaceControl(other, dir_ / "missing.ini", kSkinButtonSection, "CONTROL_OK");
  EXPECT_EQ(other.geometry, (SkinRect{1, 1, 1, 1}));
  EXPECT_TRUE(other.enabled);  // only image buttons are disabled
}

// Only 10,20 is taken from the entry; the 30,40 is dropped and the button keeps its 50 by 20.
TEST_F(SkinPlacement, PlaceControlAtKeepsTheSize) {
  PlaceControlAt(button_, ini_, kSkinButtonSection, "CONTROL_OK");
  EXPECT_EQ(button_.geometry, (SkinRect{10, 20, 50, 20}));
  EXPECT_EQ(button_.repaints, 1);
}

// The rectangle comes from the first key and the face offset from the position in the second,
// whose size of 9,9 goes unused.
TEST_F(SkinPlacement, ArrowButtonTakesItsFaceFromTheSecondKey) {
  PlaceArrowButton(button_, ini_, kSkinButtonSection, "LEFT_ARROW", kSkinArrowSection,
                   "UP_ARROW_LEFT1");
  EXPECT_EQ(button_.geometry, (SkinRect{300, 400, 16, 24}));
  EXPECT_EQ(button_.faceX, 500);
  EXPECT_EQ(button_.faceY, 600);
  EXPECT_TRUE(button_.enabled);
}

TEST_F(SkinPlacement, ScreenMaskDefaultsToTheBackground) {
  const SkinScreen screen = ReadSkinScreen(ini_);
  EXPECT_EQ(screen.main, "main.jpg");
  EXPECT_EQ(screen.mask, "main.jpg");
  EXPECT_EQ(screen.link, kDefaultLinkAddress);

  // Writing replaces the whole file, so the second read must pick up the new contents.
  WriteBytes(ini_, "[SCREEN]\nMain=a.jpg\nMask=b.bmp\nLink=https://x.example/\n");
  const SkinScreen other = ReadSkinScreen(ini_);
  EXPECT_EQ(other.mask, "b.bmp");
  EXPECT_EQ(other.link, "https://x.example/");
}

// Backslashes count as folder separators. A name that climbs out of the folder, an absolute path
// and an empty name all give an empty path.
TEST(SkinPictures, ResolveInTheSkinFolderOnly) {
  const std::filesystem::path ini = "/opt/t/Skins/Main.ini";
  EXPECT_EQ(ResolveSkinPicture(ini, "main.jpg"), "/opt/t/Skins/main.jpg");
  EXPECT_EQ(ResolveSkinPicture(ini, "sub\\a.bmp"), "/opt/t/Skins/sub/a.bmp");
  EXPECT_EQ(ResolveSkinPicture(ini, "../../etc/passwd"), "");
  EXPECT_EQ(ResolveSkinPicture(ini, "/etc/passwd"), "");
  EXPECT_EQ(ResolveSkinPicture(ini, ""), "");
}

// The number is padded to three digits, so 0x3A becomes "03A".
TEST(SkinKeys, KeyButtonsUseUpperCaseHexRows) {
  EXPECT_EQ(KeyButtonSkinKey(1), "KEY_001");
  EXPECT_EQ(KeyButtonSkinKey(0x3A), "KEY_03A");
  EXPECT_EQ(KeyButtonSkinKey(0xDB), "KEY_0DB");
}

}  // namespace
}  // namespace tolvaren
