/*
 * Runs ProfileLibrary and the factory copy against real files in a test folder. The library tests
 * fill the rows, move the selection or the checked row, then compare rows, dirty state and what
 * Apply stored in the settings. Row indices start at 0 while stored paths are numbered from 1,
 * because PROFILE00 holds the count. The factory copy tests write a ConfigImage, call again with a
 * different one and load the file back to see which of the two it holds.
 */
#include "profiles/profile_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/settings.h"
#include "files/tests/app_fixture.h"
#include "profiles/config_staging.h"
#include "profiles/factory_copy.h"
#include "profiles/profile_file.h"
#include "profiles/tests/profile_test_support.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ReadAll;

class ProfileLibraryTest : public testing::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // NewProfileSuggestion(0) takes its name from this text, so the file has to be there before a
    // test asks for it.
    testing::WriteBytes(ProgramFile("Lang0409.ini"), "[TEXT]\nPROFILE_NEW=New profile\n");
    ASSERT_TRUE(EnsureUserDataFolder());
  }
  std::string Stored(int n) const {
    char name[24];  // room for any int, so that no build warns of truncation
    std::snprintf(name, sizeof name, "PROFILE%02d", n);
    return GetAppProfileString(kProfilesSection, name, "<none>");
  }
  // The three onboard rows and two loaded files.
  void FiveRows() {
    library.Fill(0);
    // Nothing here creates the two files: Load gives a row to a path alone. They land at indices 3
    // and 4, after the onboard rows 0 to 2.
    library.Load(root_ / "a.fwc");
    library.Load(root_ / "b.fwc");
  }
  ProfileLibrary library;
};

TEST_F(ProfileLibraryTest, FillShowsTheThreeOnboardRowsWithTheActiveOneChecked) {
  // The argument is the active profile, counted from 0, and becomes the checked row.
  library.Fill(2);
  ASSERT_EQ(library.RowCount(), 3u);
  EXPECT_EQ(library.Checked(), 2u);
  EXPECT_FALSE(library.Dirty());
  // The digit in the name is not the row index: row 1 is backed by SlotPath(1), whose file name is
  // $Profile0.
  EXPECT_EQ(library.Rows()[1].file, SlotPath(1));
  EXPECT_EQ(library.Rows()[1].Name(), "$Profile0");
  EXPECT_EQ(library.Rows()[1].Folder(), UserDataFolder().string() + "/");
  // A negative active profile means that none is known, so no row is checked.
  library.Fill(-1);
  EXPECT_FALSE(library.Checked());
}

TEST_F(ProfileLibraryTest, ApplyWithFiveRowsStoresTheCountAndEveryPath) {
  FiveRows();
  library.Check(1);
  ASSERT_TRUE(library.Dirty());
  const ProfileLibraryApply applied = library.Apply();
  EXPECT_TRUE(applied.settingsWritten);
  EXPECT_EQ(applied.activeProfile, 1);
  EXPECT_FALSE(library.Dirty());
  EXPECT_EQ(Stored(0), "5");
  // Entry n belongs to row n - 1: PROFILE01 is row 0 and PROFILE05 is row 4.
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(Stored(n), library.Rows()[static_cast<std::size_t>(n - 1)].file.string());
  EXPECT_EQ(Stored(4), (root_ / "a.fwc").string());
  EXPECT_EQ(Stored(6), "<none>");
}

TEST_F(ProfileLibraryTest, ACheckedRowBeyondTheOnboardProfilesSwitchesNothing) {
  FiveRows();
  // Index 3 is the first row past the onboard ones, so there is no profile number for Apply to
  // hand back.
  library.Check(3);
  EXPECT_FALSE(library.Apply().activeProfile);
  library.Uncheck(3);
  EXPECT_FALSE(library.Checked());
  EXPECT_FALSE(library.Apply().activeProfile);
}

TEST_F(ProfileLibraryTest, CheckingARowUnchecksTheOthers) {
  FiveRows();
  library.Check(4);
  EXPECT_EQ(library.Checked(), 4u);
  library.Uncheck(0);  // not the checked one: nothing changes
  EXPECT_EQ(library.Checked(), 4u);
  library.Check(9);  // no such row
  EXPECT_EQ(library.Checked(), 4u);
}

TEST_F(ProfileLibraryTest, AddWritesAnEmptyProfileFileAndAppendsItsRow) {
  library.Fill(0);
  const fs::path file = UserDataFolder() / "Mine.fwc";
  ASSERT_TRUE(library.Add(file));
  EXPECT_EQ(ReadAll(file), EmptyProfileBytes());
  EXPECT_EQ(ValidateProfileFile(file), ProfileCheck::Valid);
  ASSERT_EQ(library.RowCount(), 4u);
  EXPECT_EQ(library.Rows()[3].Name(), "Mine.fwc");
  EXPECT_TRUE(library.Dirty());
  // A file that cannot be written gives no row.
  EXPECT_FALSE(library.Add(root_ / "no such folder" / "x.fwc"));
  EXPECT_EQ(library.RowCount(), 4u);
}

TEST_F(ProfileLibraryTest, NewProfileSuggestionLiesInsideTheUserDataFolder) {
  // The suggestion carries no extension, only the text from the language file.
  EXPECT_EQ(NewProfileSuggestion(0), UserDataFolder() / "New profile");
}

TEST_F(ProfileLibraryTest, DeleteSelectsTheNeighbourRow) {
  struct Case {
    std::size_t selected;
    std::size_t checked;
    std::optional<std::size_t> selectedAfter;  // index after the deletion
    std::optional<std::size_t> checkedAfter;
  };
  const Case cases[] = {
      {1, 0, 1, 0},                 // the next row moves up into the selection
      {4, 2, 3, 2},                 // the last row: the one before it
      {2, 2, 2, std::nullopt},      // the checked row goes: nothing is checked
      {0, 3, 0, 2},                 // a checked row below keeps its file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    // Refilled for each case, since the one before has deleted a row and moved the selection.
    FiveRows();
    library.Check(c.checked);
    const fs::path checkedFile = library.Rows()[c.checked].file;
    // The file expected under the selection, noted before the deletion shifts the rows: selecting
    // 1 expects row 2, selecting 4 has nothing below it and expects row 3.
    const fs::path next = library.Rows()[c.selected + 1 < 5 ? c.selected + 1 : c.selected - 1].file;
    library.Select(c.selected);
    ASSERT_TRUE(library.DeleteSelected());
    EXPECT_EQ(library.RowCount(), 4u);
    EXPECT_EQ(library.Selected(), c.selectedAfter);
    EXPECT_EQ(library.Rows()[*library.Selected()].file, next);
    EXPECT_EQ(library.Checked(), c.checkedAfter);
    if (c.checkedAfter) {
      EXPECT_EQ(library.Rows()[*c.checkedAfter].file, checkedFile);
    }
    EXPECT_TRUE(library.Dirty());
  }
  library.Fill(0);
  library.Select(std::nullopt);
  EXPECT_FALSE(library.DeleteSelected());
  // One Select is enough for three deletions, because each leaves the selection on a neighbour;
  // only the last, which empties the list, leaves none.
  library.Select(0);
  ASSERT_TRUE(library.DeleteSelected());
  ASSERT_TRUE(library.DeleteSelected());
  ASSERT_TRUE(library.DeleteSelected());
  EXPECT_EQ(library.RowCount(), 0u);
  EXPECT_FALSE(library.Selected());
}

TEST_F(ProfileLibraryTest, ASwitchElsewhereChecksItsRowAndLeavesNothingPending) {
  FiveRows();
  library.Check(4);
  // The switch replaces the check still waiting on row 4, so Apply has nothing left to store or
  // switch.
  library.ProfileSwitched(1);
  EXPECT_EQ(library.Checked(), 1u);
  EXPECT_FALSE(library.Dirty());
}

// The factory copy: written once, never replaced, and a profile file like any other.
TEST_F(ProfileLibraryTest, FactoryCopyIsWrittenOnceAndNeverReplaced) {
  ConfigImage first;
  ResetKeyTable(first.keys);
  // A key record and a macro set this image apart from the second one, so a replaced file would
  // show in its bytes.
  first.Record(1, 5).SetType(KeyActionType::Key);
  first.Record(1, 5).value = 0x1E;
  first.macros.push_back(NewMacroRecord(u"Kept", 1));
  EXPECT_EQ(RestoreStartFolder(), FactoryCopyPath().parent_path());
  ASSERT_EQ(KeepFactoryCopy(first), FactoryCopy::Written);
  const Bytes written = ReadAll(FactoryCopyPath());

  ConfigImage second;
  ResetKeyTable(second.keys);
  EXPECT_EQ(KeepFactoryCopy(second), FactoryCopy::AlreadyKept);
  EXPECT_EQ(ReadAll(FactoryCopyPath()), written);

  ConfigImage loaded;
  ASSERT_EQ(LoadProfileFile(FactoryCopyPath(), loaded), ProfileLoad::Ok);
  EXPECT_EQ(loaded.keys, first.keys);
  ASSERT_EQ(loaded.macros.size(), 1u);
  // Nothing but the copy is left in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(UserDataFolder())) ++files;
  EXPECT_EQ(files, 1);  // the copy, no scratch file
}

TEST_F(ProfileLibraryTest, FactoryCopyWithoutAUserDataFolderFails) {
  // A file where the folder's parent should be: the folder cannot be made.
  testing::WriteBytes(root_ / "blocked", "x");
  // A changed copy of the fixture's paths; paths_ itself stays as it was.
  AppPaths paths = paths_;
  paths.userDataDir = root_ / "blocked" / kProductFolderName;
  SetAppPaths(paths);
  ConfigImage image;
  ResetKeyTable(image.keys);
  EXPECT_EQ(KeepFactoryCopy(image), FactoryCopy::Failed);
  EXPECT_FALSE(fs::exists(FactoryCopyPath()));
}

}  // namespace
}  // namespace tolvaren
