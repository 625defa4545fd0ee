// Per-key colours: user lighting files, loading, uploading, painting and the
// base colour, against the simulated keyboard.
#include <gtest/gtest.h>

#include "config/tests/lighting_fixture.h"
#include "files/ini_file.h"
#include "keys/key_buttons.h"

namespace tolvaren::testing {
namespace {

constexpr int kBegin = 1, kEnd = 2, kWriteKeyColors = 17;
constexpr KeyPosition kEsc{0}, kF1{1}, kF2{2}, kPgUp{37};

// The "(absent)" fallback tells a missing entry from one that is present but empty, which the
// renaming test depends on.
std::string Entry(const std::filesystem::path& file, std::string_view section, std::string_view key) {
  return ReadIniString(file, section, key, "(absent)");
}

// Load reports the failure, yet the object stays usable: each getter answers with its default,
// which for a key is red with the follow mark set.
TEST(UserLightingFileRead, MissingFileReadsAsDefaults) {
  TempDir dir;
  UserLightingFile file(dir / "none.userd");
  EXPECT_FALSE(file.Load());
  EXPECT_EQ(file.PresentMode(), 0);
  EXPECT_EQ(file.ModeName(9), "0");
  EXPECT_EQ(file.Settings(4), (UserModeSettings{0, kBlack, kBlack}));
  EXPECT_EQ(file.Key(4, 37), (KeyColourEntry{{255, 0, 0}, true}));
}

struct EntryCase {
  const char* value;
  KeyColourEntry expected;
};

class KeyEntryParse : public ::testing::TestWithParam<EntryCase> {};

TEST_P(KeyEntryParse, ReadsWhatItCan) {
  TempDir dir;
  // The value under test is the file's only entry, so whatever it does not supply must come from
  // the defaults.
  WriteBytes(dir / "f.userd", std::string("[Mode2]\n5=") + GetParam().value + "\n");
  UserLightingFile file(dir / "f.userd");
  ASSERT_TRUE(file.Load());
  EXPECT_EQ(file.Key(2, 5), GetParam().expected);
}

// Numbers are taken from the left until one cannot be read, and the rest keeps 255,0,0 with the
// mark set. So "10,20" leaves blue at 0 and the mark true, while "x,1,1,0" stops at once and even
// its last 0 is not used.
INSTANTIATE_TEST_SUITE_P(
    Values, KeyEntryParse,
    ::testing::Values(EntryCase{"10,20,30,1", {{10, 20, 30}, true}},
                      EntryCase{"10,20,30,0", {{10, 20, 30}, false}},
                      EntryCase{"10,20,30,7", {{10, 20, 30}, true}},   // any non-zero mark
                      EntryCase{" 1, 2 ,3, 0", {{1, 2, 3}, false}},   // blanks around numbers
                      EntryCase{"10,20", {{10, 20, 0}, true}},        // the rest keeps the defaults
                      EntryCase{"300,-5,7,0", {{255, 0, 7}, false}},  // cut to a byte's range
                      EntryCase{"", {{255, 0, 0}, true}},
                      EntryCase{"x,1,1,0", {{255, 0, 0}, true}}));

// User modes are numbered 0 to 9, so 12 falls back to 0.
TEST(UserLightingFileRead, PresentModeOutsideTheTenReadsAsZero) {
  TempDir dir;
  WriteBytes(dir / "f.userd", "[PRESENTMODE]\nmode=12\n");
  UserLightingFile file(dir / "f.userd");
  file.Load();
  EXPECT_EQ(file.PresentMode(), 0);
}

TEST_F(LightingTest, LoadUserModeFillsTheTableAndUploads) {
  // Key position 37 has no entry in Mode0: red, following the base colour.
  std::filesystem::copy_file(ProgramFile("Skins/UserDengColor_3.userd"), UserFile(0));
  ASSERT_EQ(lighting.LoadUserMode(), result::Success);

  const KeyColorTable& table = lighting.KeyColors();
  EXPECT_EQ(table.Colour(0, 37), (Rgb{255, 0, 0}));
  EXPECT_TRUE(table.Mark(0, 37));
  EXPECT_EQ(table.Colour(0, 0), (Rgb{0, 0, 255}));
  EXPECT_FALSE(table.Mark(0, 0));
  EXPECT_EQ(table.Colour(0, 1), (Rgb{7, 8, 9}));
  EXPECT_TRUE(table.Mark(0, 1));
  EXPECT_EQ(table.Colour(0, kFnPosition), (Rgb{255, 0, 0}));
  // Tool, base colour and free colour come from the same user mode as the keys, so one load
  // replaces all of them.
  EXPECT_EQ(lighting.State().tool, 1);
  EXPECT_EQ(lighting.State().baseColour, (Rgb{1, 2, 3}));
  EXPECT_EQ(lighting.State().freeColour, (Rgb{4, 5, 6}));

  const auto colours = keyboard->Area(sim::MemoryArea::KeyColors);
  // Profile 0's block starts at byte 0 of the area; each later profile's starts 512 bytes further
  // on.
  EXPECT_TRUE(std::equal(table.Slice(0).begin(), table.Slice(0).end(), colours.begin()));
}

TEST_F(LightingTest, UploadForProfileOneSendsEightPackets) {
  std::filesystem::copy_file(ProgramFile("Skins/UserDengColor_3.userd"), UserFile(1));
  lighting.SetProfile(1);
  lighting.LoadUserMode();
  // Dirty the keyboard's colours past position 125 to see the zeros arrive.
  keyboard->SetArea(sim::MemoryArea::KeyColors, std::vector<std::uint8_t>(kKeyColorAreaSize, 0xAA));
  // LoadUserMode has uploaded once already; without clearing the log, the count of ten below would
  // include that upload.
  keyboard->ClearLog();

  ASSERT_EQ(lighting.UploadKeyColors(), result::Success);
  const std::vector<SentCommand> sent = Sent();
  ASSERT_EQ(sent.size(), 10u);
  EXPECT_EQ(sent.front().command, kBegin);
  EXPECT_EQ(sent.back().command, kEnd);
  // Each write carries 54 bytes, 18 keys of three bytes, from the profile's start: 512 + 7 * 54 =
  // 890 for the last. The eight together cover 432 bytes, or 144 positions.
  const int offsets[] = {512, 566, 620, 674, 728, 782, 836, 890};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(sent[i + 1].command, kWriteKeyColors);
    EXPECT_EQ(sent[i + 1].offset, offsets[i]);
    EXPECT_EQ(sent[i + 1].length, 54);
  }
  // Index 0 is the begin command, so index 8 is the eighth write. Its offset 890 lies 378 bytes
  // into the profile, and 378 / 3 = 126.
  EXPECT_EQ(sent[8].data, std::vector<std::uint8_t>(54, 0));  // positions 126..143

  const auto colours = keyboard->Area(sim::MemoryArea::KeyColors);
  const auto slice = lighting.KeyColors().Slice(1);
  EXPECT_TRUE(std::equal(slice.begin(), slice.end(), colours.begin() + 512));
  // The 0xAA put there before is gone: unused positions are overwritten with zeros, not left out
  // of the upload.
  EXPECT_EQ(colours[512 + 126 * 3], 0);
  EXPECT_EQ(colours[0], 0xAA);  // profile 0 untouched
}

TEST_F(LightingTest, PaintingWithTheBaseColourWritesTheKeyAndKeepsTheOthers) {
  std::filesystem::copy_file(ProgramFile("Skins/UserDengColor_3.userd"), UserFile(2));
  lighting.SetProfile(2);
  SelectPerKeyMode();
  lighting.FillUserModeList();
  lighting.ChangeBaseColor({10, 20, 30});
  const std::string before = ReadBytes(UserFile(2));
  keyboard->ClearLog();
  view.log.clear();

  ASSERT_EQ(lighting.PaintKey(kPgUp, 1), result::Success);

  EXPECT_EQ(Entry(UserFile(2), "Mode0", "37"), "10,20,30,1");
  const std::vector<SentCommand> sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].command, kBegin);
  EXPECT_EQ(sent[1].command, kWriteKeyColors);
  EXPECT_EQ(sent[1].offset, 2 * 512 + 37 * 3);
  EXPECT_EQ(sent[1].data, (std::vector<std::uint8_t>{0x0A, 0x14, 0x1E}));
  EXPECT_EQ(sent[2].command, kEnd);
  EXPECT_EQ(view.log, std::vector<std::string>{"tint 37 10,20,30"});
  EXPECT_TRUE(lighting.KeyColors().Mark(2, 37));
  EXPECT_EQ(keyboard->Area(sim::MemoryArea::KeyColors)[2 * 512 + 37 * 3 + 2], 0x1E);

  // A key that had its own colour: its line changes, every other line stays.
  lighting.PaintKey(kEsc, 1);
  EXPECT_EQ(Entry(UserFile(2), "Mode0", "0"), "10,20,30,1");
  std::string after = ReadBytes(UserFile(2));
  const auto at = after.find("\n0=10,20,30,1\n");
  ASSERT_NE(at, std::string::npos);
  after.replace(at, 14, "\n0=0,0,255,0\n");
  EXPECT_EQ(after, before);
}

TEST_F(LightingTest, PaintingWithTheFreeColourClearsTheMark) {
  std::filesystem::copy_file(ProgramFile("Skins/UserDengColor_3.userd"), UserFile(0));
  SelectPerKeyMode();
  lighting.FillUserModeList();
  lighting.PaintKey(kF1, 0);
  // The free colour 4,5,6 comes from the loaded file, and the closing 0 says that the key does not
  // follow the base colour.
  EXPECT_EQ(Entry(UserFile(0), "Mode0", "1"), "4,5,6,0");
  EXPECT_FALSE(lighting.KeyColors().Mark(0, 1));
  EXPECT_EQ(Entry(UserFile(0), "Mode0", "2"), "0,255,0,0");
}

TEST_F(LightingTest, PaintingIsRefusedOutsideModeTwentyAndForOtherControls) {
  std::filesystem::copy_file(ProgramFile("Skins/UserDengColor_3.userd"), UserFile(0));
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  lighting.BuildModeTable();
  lighting.SelectMode(0);  // mode 1
  keyboard->ClearLog();
  lighting.PaintKey(kEsc, 1);
  lighting.SelectMode(lighting.Modes().PositionOf(kPerKeyMode));
  keyboard->ClearLog();
  lighting.PaintKey(kGKeysPosition, 1);  // G keys are never painted
  lighting.PaintKey(KeyPosition{13}, 1);  // no key there
  lighting.PaintKey(KeyPosition{4242}, 1);
  lighting.PaintKey(kEsc, 2);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Entry(UserFile(0), "Mode0", "0"), "0,0,255,0");
}

TEST_F(LightingTest, NewBaseColourReachesTheKeysThatFollowIt) {
  std::filesystem::copy_file(ProgramFile("Skins/UserDengColor_3.userd"), UserFile(0));
  SelectPerKeyMode();
  lighting.FillUserModeList();
  keyboard->ClearLog();
  view.log.clear();

  ASSERT_EQ(lighting.ChangeBaseColor({1, 2, 3}), result::Success);  // the present one
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(view.log.empty());

  ASSERT_EQ(lighting.ChangeBaseColor({40, 50, 60}), result::Success);
  EXPECT_EQ(Entry(UserFile(0), "Mode0", "jcolor"), "40,50,60");
  EXPECT_EQ(Entry(UserFile(0), "Mode0", "1"), "40,50,60,1");   // followed
  EXPECT_EQ(Entry(UserFile(0), "Mode0", "0"), "0,0,255,0");    // did not
  EXPECT_EQ(Entry(UserFile(0), "Mode0", "37"), "40,50,60,1");  // absent: red and following
  EXPECT_EQ(lighting.KeyColors().Colour(0, 0), (Rgb{0, 0, 255}));
  EXPECT_EQ(view.Count("tint 1 40,50,60"), 1u);
  EXPECT_EQ(view.Count("tint 0 "), 0u);
  // Then all colours go to the keyboard.
  const std::vector<int> codes = Commands();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kWriteKeyColors), 8);
  const auto colours = keyboard->Area(sim::MemoryArea::KeyColors);
  EXPECT_EQ(colours[3], 40);
}

TEST_F(LightingTest, ToolAndFreeColourAreSavedWithoutTouchingKeys) {
  std::filesystem::copy_file(ProgramFile("Skins/UserDengColor_3.userd"), UserFile(0));
  lighting.FillUserModeList();
  keyboard->ClearLog();
  EXPECT_TRUE(lighting.ChangeTool(0));
  EXPECT_TRUE(lighting.ChangeFreeColor({7, 7, 7}));
  // An unknown tool is refused before anything is stored, so the entry checked next still holds
  // the 0 set above.
  EXPECT_FALSE(lighting.ChangeTool(5));
  EXPECT_EQ(Entry(UserFile(0), "Mode0", "tool"), "0");
  EXPECT_EQ(Entry(UserFile(0), "Mode0", "color"), "7,7,7");
  EXPECT_EQ(Entry(UserFile(0), "Mode0", "jcolor"), "1,2,3");
  // Tool and free colour matter only for later painting, so choosing them sends the keyboard
  // nothing.
  EXPECT_TRUE(Sent().empty());
}

TEST_F(LightingTest, SelectingAUserModeLoadsItAndRemembersIt) {
  std::filesystem::copy_file(ProgramFile("Skins/UserDengColor_3.userd"), UserFile(0));
  lighting.FillUserModeList();
  EXPECT_EQ(view.userModeNames,
            (std::vector<std::string>{"Ocean", "Sunset", "0", "Gaming", "0", "0", "0", "0", "0", "0"}));
  view.log.clear();

  ASSERT_EQ(lighting.SelectUserMode(3), result::Success);
  EXPECT_EQ(Entry(UserFile(0), "PRESENTMODE", "mode"), "3");
  EXPECT_EQ(lighting.State().userMode, 3);
  EXPECT_EQ(lighting.State().baseColour, (Rgb{9, 9, 9}));
  EXPECT_EQ(lighting.KeyColors().Colour(0, 1), (Rgb{0, 255, 0}));
  EXPECT_EQ(lighting.KeyColors().Colour(0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(view.Count("show user mode 3"), 1u);
  EXPECT_EQ(view.Count("tint 1 0,255,0"), 1u);
  EXPECT_EQ(keyboard->Area(sim::MemoryArea::KeyColors)[4], 255);
}

TEST_F(LightingTest, RenamingWritesTheNameEvenWhenEmpty) {
  std::filesystem::copy_file(ProgramFile("Skins/UserDengColor_3.userd"), UserFile(0));
  lighting.FillUserModeList();
  EXPECT_TRUE(lighting.RenameUserMode(3, ""));
  // An empty name is stored as an empty value; a missing entry would read as "(absent)".
  EXPECT_EQ(Entry(UserFile(0), "MODENAME", "3"), "");
  EXPECT_EQ(view.userModeNames.at(3), "");
  EXPECT_EQ(Entry(UserFile(0), "MODENAME", "0"), "Ocean");
  // An entry takes one line of the file, so a name with a line break is refused and the old name
  // stays.
  EXPECT_FALSE(lighting.RenameUserMode(1, "two\nlines"));
  EXPECT_EQ(Entry(UserFile(0), "MODENAME", "1"), "Sunset");
}

TEST_F(LightingTest, AFileThatCannotBeWrittenLeavesTheStateAsSet) {
  std::filesystem::copy_file(ProgramFile("Skins/UserDengColor_3.userd"), UserFile(0));
  SelectPerKeyMode();
  lighting.FillUserModeList();
  std::filesystem::remove_all(paths_.userDataDir);  // nowhere to write now

  // The result reports the failed write, but the new name is kept in memory, as the ModeName check
  // near the end shows.
  EXPECT_FALSE(lighting.RenameUserMode(0, "Mine"));
  lighting.ChangeBaseColor({11, 12, 13});
  lighting.PaintKey(kF2, 1);
  EXPECT_EQ(lighting.KeyColors().Colour(0, 2), (Rgb{11, 12, 13}));
  EXPECT_EQ(lighting.State().baseColour, (Rgb{11, 12, 13}));

  // Switching user modes and back finds what the user set in this run.
  lighting.SelectUserMode(3);
  EXPECT_EQ(lighting.State().userMode, 3);
  EXPECT_EQ(lighting.State().baseColour, (Rgb{9, 9, 9}));
  // Coming back must not read the disk, where nothing is left: the values set above live in the
  // UserLightingFile object kept for the profile.
  lighting.SelectUserMode(0);
  EXPECT_EQ(lighting.State().userMode, 0);
  EXPECT_EQ(lighting.State().baseColour, (Rgb{11, 12, 13}));
  EXPECT_EQ(lighting.KeyColors().Colour(0, 2), (Rgb{11, 12, 13}));
  // Position 1 was not painted; it has this colour because it follows the base colour, so changes
  // to followers are kept in memory too.
  EXPECT_EQ(lighting.KeyColors().Colour(0, 1), (Rgb{11, 12, 13}));
  EXPECT_EQ(lighting.File(0).ModeName(0), "Mine");
  EXPECT_FALSE(std::filesystem::exists(UserFile(0)));
}

TEST_F(LightingTest, MarksAreRecomputedAgainstTheBaseColour) {
  std::filesystem::copy_file(ProgramFile("Skins/UserDengColor_3.userd"), UserFile(0));
  lighting.FillUserModeList();
  // The change passes over key 0, whose mark is clear, although its own colour is now equal to the
  // base colour.
  lighting.ChangeBaseColor({0, 0, 255});  // key 0 has this colour without following it
  ASSERT_FALSE(lighting.KeyColors().Mark(0, 0));
  // Sets the marks by comparing colours alone: key 0 matches and gains the mark, key 1 matches
  // because it followed, and key 2 is still 0,255,0 and stays clear.
  lighting.RecomputeBaseColorMarks();
  EXPECT_TRUE(lighting.KeyColors().Mark(0, 0));
  EXPECT_TRUE(lighting.KeyColors().Mark(0, 1));
  EXPECT_FALSE(lighting.KeyColors().Mark(0, 2));
  EXPECT_FALSE(lighting.KeyColors().Mark(1, 5));
}

TEST_F(LightingTest, KeyboardChangeReloadFillsTheUserModes) {
  std::filesystem::copy_file(ProgramFile("Skins/UserDengColor_3.userd"), UserFile(2));
  lighting.SetProfile(2);
  ASSERT_EQ(lighting.ReloadAfterKeyboardChange(), LightingReload::Read);
  EXPECT_EQ(view.userModeNames.at(0), "Ocean");
  EXPECT_EQ(lighting.KeyColors().Colour(2, 1), (Rgb{7, 8, 9}));
  EXPECT_EQ(keyboard->Area(sim::MemoryArea::KeyColors)[2 * 512 + 3], 7);

  // Without user modes on offer, the files are left alone.
  SetOfferedModes({1, 2});
  view.userModeNames.clear();
  ASSERT_EQ(lighting.ReloadAfterKeyboardChange(), LightingReload::Read);
  EXPECT_TRUE(view.userModeNames.empty());
}

}  // namespace
}  // namespace tolvaren::testing
