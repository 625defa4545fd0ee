/*
 * Tests where the program looks for its files and how the user data folder is set up. The first
 * fixture supplies a lighting template and checks when EnsureUserDataFolder copies it; the second
 * changes environment variables and checks the folders derived from them. Paths come from the
 * fixture's temporary folders, apart from a few made-up absolute ones that are only compared and
 * need not exist.
 */
#include "files/paths.h"

#include <gtest/gtest.h>

#include "files/tests/app_fixture.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;

class UserDataFolderTest : public testing::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // The template's path depends on the program folder, so this must follow the base SetUp.
    WriteBytes(UserLightingTemplatePath(), kTemplate);
  }
  static constexpr std::string_view kTemplate = "[PRESENTMODE]\r\nmode=0\r\n";
};

TEST_F(UserDataFolderTest, FirstRunCreatesTheFolderWithThreeLightingFiles) {
  ASSERT_FALSE(fs::exists(paths_.userDataDir));
  ASSERT_TRUE(EnsureUserDataFolder());
  for (int profile = 0; profile < 3; ++profile) {
    const fs::path file = paths_.userDataDir / ("UserDengColor_" + std::to_string(profile) + ".userd");
    EXPECT_EQ(UserLightingFilePath(profile), file);
    EXPECT_EQ(ReadBytes(file), kTemplate);
  }
  EXPECT_FALSE(fs::exists(paths_.userDataDir / "UserDengColor_3.userd"));
}

TEST_F(UserDataFolderTest, AnExistingFolderIsNeverReseeded) {
  ASSERT_TRUE(EnsureUserDataFolder());
  // One file is removed and another edited, because the folder's presence alone decides: neither
  // may be restored.
  fs::remove(UserLightingFilePath(1));
  WriteBytes(UserLightingFilePath(2), "edited");
  ASSERT_TRUE(EnsureUserDataFolder());
  EXPECT_FALSE(fs::exists(UserLightingFilePath(1)));
  EXPECT_EQ(ReadBytes(UserLightingFilePath(2)), "edited");

  // A deleted folder is created and seeded again.
  fs::remove_all(paths_.userDataDir);
  ASSERT_TRUE(EnsureUserDataFolder());
  EXPECT_EQ(ReadBytes(UserLightingFilePath(1)), kTemplate);
}

TEST_F(UserDataFolderTest, MissingTemplateStillCreatesTheFolder) {
  // Without a template there is nothing to copy, but that does not count as a failure.
  fs::remove(UserLightingTemplatePath());
  ASSERT_TRUE(EnsureUserDataFolder());
  EXPECT_TRUE(fs::is_directory(paths_.userDataDir));
  EXPECT_FALSE(fs::exists(UserLightingFilePath(0)));
}

TEST_F(UserDataFolderTest, FolderThatCannotBeCreatedIsReported) {
  // The parent is made first, so that a plain file can then occupy the folder's own name.
  fs::create_directories(paths_.userDataDir.parent_path());
  WriteBytes(paths_.userDataDir, "a file in the way");
  EXPECT_FALSE(EnsureUserDataFolder());
}

class PathsFromEnvironment : public testing::AppFixture {};

TEST_F(PathsFromEnvironment, XdgFoldersWithHomeAsFallback) {
  SetEnv("HOME", "/home/someone");
  SetEnv("XDG_DATA_HOME", "/data");
  // The XDG rules accept absolute paths only, so this one falls back to .config under HOME.
  SetEnv("XDG_CONFIG_HOME", "relative/is/ignored");
  const AppPaths paths = AppPathsFromEnvironment(root_.Path());
  EXPECT_EQ(paths.userDataDir, fs::path("/data/Q318-RGB_ZM-2675-C"));
  EXPECT_EQ(paths.configDir, fs::path("/home/someone/.config"));

  SetEnv("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(AppPathsFromEnvironment(root_.Path()).userDataDir,
            fs::path("/home/someone/.local/share/Q318-RGB_ZM-2675-C"));
}

TEST_F(PathsFromEnvironment, ProgramFolderBesideOrRelativeToTheExecutable) {
  // The variable wins over any search, as the last check shows, so it must be unset for the first
  // two.
  SetEnv(std::string(kProgramDirVariable), std::nullopt);
  const fs::path buildBin = root_ / "build" / "bin";
  fs::create_directories(buildBin);
  // The language file marks a program folder; it is looked for by name, so an empty one is enough.
  WriteBytes(buildBin / "Lang0409.ini", "");
  EXPECT_EQ(AppPathsFromEnvironment(buildBin).programDir, buildBin);

  // In the installed layout the folder is found from bin by going up one level and down into
  // share/tolvaren.
  const fs::path installedBin = root_ / "usr" / "bin";
  const fs::path share = root_ / "usr" / "share" / "tolvaren";
  fs::create_directories(installedBin);
  fs::create_directories(share);
  WriteBytes(share / "Lang0409.ini", "");
  EXPECT_EQ(AppPathsFromEnvironment(installedBin).programDir, share);

  SetEnv(std::string(kProgramDirVariable), "/somewhere/else");
  EXPECT_EQ(AppPathsFromEnvironment(installedBin).programDir, fs::path("/somewhere/else"));
}

TEST_F(PathsFromEnvironment, ProgramFolderFiles) {
  // The id is written as four upper-case hexadecimal digits with leading zeros: 1033 is 0x409,
  // hence "0409".
  EXPECT_EQ(LanguageFilePath(1033), paths_.programDir / "Lang0409.ini");
  EXPECT_EQ(LanguageFilePath(0x0C0A), paths_.programDir / "Lang0C0A.ini");
  EXPECT_EQ(SkinFile("Main.ini"), paths_.programDir / "Skins" / "Main.ini");
  EXPECT_EQ(HelpPagePath(), paths_.programDir / "Help" / "index.html");
  EXPECT_EQ(UserSettingsPath(), paths_.userDataDir / "wskb.ini");
}

}  // namespace
}  // namespace tolvaren
