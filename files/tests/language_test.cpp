/*
 * Tests how the interface language is chosen and how texts are looked up. The locale variables
 * give a system language id, the settings store holds the id in use, and a separate index selects
 * the file that texts come from. GetLanguageId fills the store when it holds no usable number, so
 * the tests check the store after calling it. Lookups that find nothing return "#Error".
 */
#include "files/language.h"

#include <gtest/gtest.h>

#include <ostream>

#include "files/ini_file.h"
#include "files/paths.h"
#include "files/settings.h"
#include "files/tests/app_fixture.h"

namespace tolvaren {
namespace {

using testing::WriteBytes;

class LanguageTest : public testing::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // The only language file in these tests, so any text found must come from it. It is written
    // after the base SetUp, which sets the program folder.
    WriteBytes(ProgramFile("Lang0409.ini"),
               "[TEXT]\nMAIN_CAPTION=Keyboard settings\nEMPTY=\n"
               "[LIGHT]\nSpeed=Speed\n[MODE]\n20=Custom\n");
  }
};

struct SystemLanguageCase {
  const char* locale;
  int systemId;
};

// GoogleTest finds this function by its argument type and prints the locale instead of the raw
// bytes of the struct.
void PrintTo(const SystemLanguageCase& c, std::ostream* out) { *out << c.locale; }

class SystemLanguage : public LanguageTest,
                       public ::testing::WithParamInterface<SystemLanguageCase> {};

TEST_P(SystemLanguage, FreshUserGetsUsEnglishStored) {
  SetEnv("LANG", GetParam().locale);
  EXPECT_EQ(SystemLanguageId(), GetParam().systemId);
  // The system's id is not what gets stored: with de_DE it is 1031, yet the user gets 1033. This
  // call also writes the store, so the check of the setting must follow it.
  EXPECT_EQ(GetLanguageId(), 1033);
  EXPECT_EQ(ReadLanguageSetting(), 1033u);
  EXPECT_EQ(GetLanguageIndex(), 0);
  EXPECT_EQ(GetLangText("MAIN_CAPTION", GetLanguageIndex()), "Keyboard settings");
}

INSTANTIATE_TEST_SUITE_P(Locales, SystemLanguage,
                         ::testing::Values(SystemLanguageCase{"de_DE.UTF-8", 1031},
                                           SystemLanguageCase{"en_GB.UTF-8", 2057},
                                           SystemLanguageCase{"zh_CN.UTF-8", 2052},
                                           SystemLanguageCase{"ja_JP.UTF-8", 1041},
                                           SystemLanguageCase{"C", 1033}));

TEST(LocaleNames, MapToWindowsLanguageIds) {
  // The encoding and the modifier are dropped before the match, leaving de_AT. In a Windows id the
  // low ten bits are the language and the rest the variant: 3079 is 3 * 1024 + 7, German as used
  // in Austria.
  EXPECT_EQ(LanguageIdFromLocale("de_AT.UTF-8@euro"), 3079);
  EXPECT_EQ(LanguageIdFromLocale("fr_CA"), 3084);
  EXPECT_EQ(LanguageIdFromLocale("fr_FR.ISO-8859-1"), 1036);
  EXPECT_EQ(LanguageIdFromLocale("es_ES.UTF-8"), 3082);
  EXPECT_EQ(LanguageIdFromLocale("zh_TW.Big5"), 1028);
  EXPECT_EQ(LanguageIdFromLocale("de_XX"), 1031);  // unknown territory: the language's main id
  EXPECT_EQ(LanguageIdFromLocale("zh"), 2052);
  EXPECT_EQ(LanguageIdFromLocale("en_AU"), 3081);
  EXPECT_EQ(LanguageIdFromLocale("POSIX"), 1033);
  EXPECT_EQ(LanguageIdFromLocale("xx_YY"), 1033);
}

// LC_MESSAGES in turn wins over LANG, and the fixture has cleared all three beforehand.
TEST_F(LanguageTest, LcAllWinsOverLang) {
  SetEnv("LANG", "de_DE.UTF-8");
  SetEnv("LC_MESSAGES", "fr_FR.UTF-8");
  EXPECT_EQ(SystemLanguageId(), 1036);
  SetEnv("LC_ALL", "ja_JP.UTF-8");
  EXPECT_EQ(SystemLanguageId(), 1041);
}

TEST_F(LanguageTest, HandSetLanguageIsKeptButTextsComeFromUsEnglish) {
  ASSERT_TRUE(WriteLanguageSetting(2052));
  // A German locale must not displace the stored id.
  SetEnv("LANG", "de_DE.UTF-8");
  EXPECT_EQ(GetLanguageId(), 2052);
  EXPECT_EQ(GetLanguageIndex(), 0);
  EXPECT_EQ(GetLangText("MAIN_CAPTION", GetLanguageIndex()), "Keyboard settings");
  EXPECT_EQ(ReadLanguageSetting(), 2052u);
}

TEST_F(LanguageTest, LanguageValueOfTheWrongTypeIsReplaced) {
  // The fixture leaves this folder out, so it has to exist before the file can be written.
  std::filesystem::create_directories(paths_.configDir);
  WriteBytes(ProductSettingsPath(), "[Q318-RGB_ZM-2675-C]\nLANGUAGE=english\n");
  EXPECT_EQ(ReadLanguageSetting(), std::nullopt);
  EXPECT_EQ(GetLanguageId(), 1033);
  EXPECT_EQ(ReadLanguageSetting(), 1033u);
}

TEST_F(LanguageTest, WithoutAWritableStoreTheLanguageIsDerivedEachTime) {
  // A plain file takes the folder's name, so no settings file can be created below it. Both calls
  // must still agree, and nothing may be stored.
  WriteBytes(root_ / "config", "not a folder");
  SetEnv("LANG", "de_DE.UTF-8");
  EXPECT_EQ(GetLanguageId(), 1033);
  EXPECT_EQ(GetLanguageId(), 1033);
  EXPECT_EQ(ReadLanguageSetting(), std::nullopt);
}

TEST_F(LanguageTest, TextLookupRules) {
  EXPECT_EQ(GetLangText("main_caption", 0), "Keyboard settings");
  EXPECT_EQ(GetLangText("EMPTY", 0), "");
  EXPECT_EQ(GetLangText("ABSENT", 0), "#Error");
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 1), "#Error");  // slot 1 has no language (Lang0000.ini)
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 7), "Keyboard settings");  // above 3 counts as 0
  EXPECT_EQ(GetLangText("MAIN_CAPTION", -1), "Keyboard settings");
  EXPECT_EQ(GetLightText("Speed", 0), "Speed");
  EXPECT_EQ(GetLightText("MAIN_CAPTION", 0), "#Error");  // sections are kept apart
  // The mode number itself is the key in [MODE], so 20 finds the line "20=Custom".
  EXPECT_EQ(GetModeText(20, 0), "Custom");
  EXPECT_EQ(GetModeText(19, 0), "#Error");
}

TEST_F(LanguageTest, EditedLanguageFileTakesEffectAtTheNextLookup) {
  // This first lookup gives a cache the chance to fill; the edit and the removal must both show
  // through it.
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 0), "Keyboard settings");
  ASSERT_TRUE(WriteIniString(ProgramFile("Lang0409.ini"), "TEXT", "MAIN_CAPTION", "Changed"));
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 0), "Changed");
  std::filesystem::remove(ProgramFile("Lang0409.ini"));
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 0), "#Error");
}

TEST_F(LanguageTest, TextsComeFromTheProgramFolderOfTheMoment) {
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 0), "Keyboard settings");
  AppPaths moved = paths_;
  moved.programDir = root_ / "moved";
  std::filesystem::create_directories(moved.programDir);
  WriteBytes(moved.programDir / "Lang0409.ini", "[TEXT]\nMAIN_CAPTION=Moved\n");
  // Both folders hold a file of the same name, so texts remembered by file name alone would come
  // from the wrong folder.
  SetAppPaths(moved);
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 0), "Moved");
  SetAppPaths(paths_);
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 0), "Keyboard settings");
}

}  // namespace
}  // namespace tolvaren
