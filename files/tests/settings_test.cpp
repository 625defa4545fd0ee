/*
 * Checks the stored settings by writing each one through its own function and reading it back,
 * both through the matching reader and straight from the INI file. The second look pins the file,
 * section, key and stored text. AppFixture supplies the paths the settings files are expected
 * under.
 */
#include "files/settings.h"

#include <gtest/gtest.h>

#include "files/ini_file.h"
#include "files/paths.h"
#include "files/tests/app_fixture.h"

namespace tolvaren {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

class SettingsTest : public testing::AppFixture {
 protected:
  // This language text becomes the key of the record-delay setting: the tests below find it in
  // PROFILES under "Record delays".
  void SetUp() override {
    AppFixture::SetUp();
    WriteBytes(ProgramFile("Lang0409.ini"), "[TEXT]\nMACRO_ACTION_RECORD_DELAY=Record delays\n");
  }
};

TEST_F(SettingsTest, StoreFilesLieUnderTheConfigFolder) {
  EXPECT_EQ(ProductSettingsPath(), paths_.configDir / "Q318-RGB_ZM-2675-C.ini");
  EXPECT_EQ(AppProfileSettingsPath(),
            paths_.configDir / "Tolvaren_Marquel" / "Halvoren Q318-RGB Keyboard.ini");
}

TEST_F(SettingsTest, FlipDefaultsToOffAndIsStored) {
  EXPECT_FALSE(ReadFlipSetting());
  ASSERT_TRUE(WriteFlipSetting(true));
  EXPECT_TRUE(ReadFlipSetting());
  EXPECT_EQ(ReadIniString(AppProfileSettingsPath(), "PROFILES", "Flip", ""), "1");
}

TEST_F(SettingsTest, RecordDelayIsNamedByTheLanguageText) {
  EXPECT_FALSE(ReadRecordDelaySetting(0));
  ASSERT_TRUE(WriteRecordDelaySetting(0, true));
  EXPECT_EQ(ReadIniString(AppProfileSettingsPath(), "PROFILES", "Record delays", ""), "1");
  EXPECT_TRUE(ReadRecordDelaySetting(0));
}

// Reading also writes here: a stored "7" reads as off, and afterwards the file holds "0".
TEST_F(SettingsTest, RecordDelayOtherThanZeroOrOneReadsOffAndIsRepaired) {
  ASSERT_TRUE(WriteAppProfileString("PROFILES", "Record delays", "7"));
  EXPECT_FALSE(ReadRecordDelaySetting(0));
  EXPECT_EQ(ReadIniString(AppProfileSettingsPath(), "PROFILES", "Record delays", ""), "0");
}

// PROFILE00 holds the count, so the paths start at PROFILE01.
TEST_F(SettingsTest, ProfileListCarriesCountAndPaths) {
  ASSERT_TRUE(WriteProfileList({"/home/u/a.fwc", "/home/u/b.fwc"}));
  const auto file = AppProfileSettingsPath();
  EXPECT_EQ(ReadIniString(file, "PROFILES", "PROFILE00", ""), "2");
  EXPECT_EQ(ReadIniString(file, "PROFILES", "PROFILE01", ""), "/home/u/a.fwc");
  EXPECT_EQ(ReadIniString(file, "PROFILES", "PROFILE02", ""), "/home/u/b.fwc");
}

// Comparing the whole file shows that nothing else was written to it.
TEST_F(SettingsTest, LightingSwitchLivesInTheUserSettingsFile) {
  ASSERT_TRUE(EnsureUserDataFolder());
  EXPECT_FALSE(ReadLightingSwitchSetting());
  ASSERT_TRUE(WriteLightingSwitchSetting(true));
  EXPECT_TRUE(ReadLightingSwitchSetting());
  EXPECT_EQ(ReadBytes(paths_.userDataDir / "wskb.ini"), "[KEYCOLOR]\nDengCheck=1\n");
}

}  // namespace
}  // namespace tolvaren
