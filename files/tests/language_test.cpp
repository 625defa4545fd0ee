/*
 * Checks how the language shown to the user follows from the stored choice and the locale, and how
 * texts are looked up in the language files. The fixture writes one file per supported language,
 * each with its own caption, so a looked-up caption tells which file was read. The tests then
 * change the environment, the stored value, the files or the program folder, and expect the next
 * call to reflect it.
 */
#include "files/language.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "files/ini_file.h"
#include "files/paths.h"
#include "files/settings.h"
#include "files/tests/app_fixture.h"

namespace tolvaren {
namespace {

using testing::WriteBytes;

// Each supported language's file names itself in MAIN_CAPTION.
const char* const kCaptions[] = {"Keyboard settings",    "Chinese caption", "German caption",
                                 "French caption", "Spanish caption", "Japanese caption"};

class LanguageTest : public testing::AppFixture {
 protected:
  // Only the English file gets an empty value and the LIGHT and MODE sections. The others hold
  // nothing but the caption, so a lookup that fell back to English for a missing key would be
  // noticed. kCaptions has to stay in the order of kSupportedLanguages, because the loop pairs
  // them by index; it starts at 1 as the English file is already written.
  void SetUp() override {
    AppFixture::SetUp();
    WriteBytes(ProgramFile("Lang0409.ini"),
               "[TEXT]\nMAIN_CAPTION=Keyboard settings\nEMPTY=\n"
               "[LIGHT]\nSpeed=Speed\n[MODE]\n20=Custom\n");
    for (std::size_t index = 1; index < kSupportedLanguages.size(); ++index) {
      WriteBytes(LanguageFilePath(kSupportedLanguages[index]),
                 std::string("[TEXT]\nMAIN_CAPTION=") + kCaptions[index] + "\n");
    }
  }
};

// systemId is the id of the locale itself, while shownIndex is the place in kSupportedLanguages
// and kCaptions of the language used for display. For de_AT these differ in kind: id 3079 is
// reported, but index 2, the German file, is shown.
struct SystemLanguageCase {
  const char* locale;
  int systemId;
  int shownIndex;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Failures then show the locale instead of raw bytes.
void PrintTo(const SystemLanguageCase& c, std::ostream* out) { *out << c.locale; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one LanguageTest already has.
class SystemLanguage : public LanguageTest,
                       public ::testing::WithParamInterface<SystemLanguageCase> {};

TEST_P(SystemLanguage, FreshUserFollowsTheLocaleWithoutStoringIt) {
  SetEnv("LANG", GetParam().locale);
  EXPECT_EQ(SystemLanguageId(), GetParam().systemId);
  // For en_GB the system id is 2057, yet the language id is that of the supported language at
  // index 0.
  EXPECT_EQ(GetLanguageId(), kSupportedLanguages[static_cast<std::size_t>(GetParam().shownIndex)]);
  EXPECT_EQ(GetLanguageIndex(), GetParam().shownIndex);
  EXPECT_EQ(GetLangText("MAIN_CAPTION", GetLanguageIndex()), kCaptions[GetParam().shownIndex]);
  EXPECT_EQ(ReadLanguageSetting(), 0u);  // the absent value is made 0, no choice is stored
}

// Territories the program has no file of are shown in their language's file;
// languages without a file in US English.
INSTANTIATE_TEST_SUITE_P(Locales, SystemLanguage,
                         ::testing::Values(SystemLanguageCase{"C", 1033, 0},
                                           SystemLanguageCase{"en_GB.UTF-8", 2057, 0},
                                           SystemLanguageCase{"zh_CN.UTF-8", 2052, 1},
                                           SystemLanguageCase{"zh_TW.UTF-8", 1028, 1},
                                           SystemLanguageCase{"de_DE.UTF-8", 1031, 2},
                                           SystemLanguageCase{"de_AT.UTF-8", 3079, 2},
                                           SystemLanguageCase{"fr_FR.UTF-8", 1036, 3},
                                           SystemLanguageCase{"fr_CA.UTF-8", 3084, 3},
                                           SystemLanguageCase{"es_ES.UTF-8", 3082, 4},
                                           SystemLanguageCase{"es_MX.UTF-8", 2058, 4},
                                           SystemLanguageCase{"ja_JP.UTF-8", 1041, 5},
                                           SystemLanguageCase{"it_IT.UTF-8", 1040, 0},
                                           SystemLanguageCase{"ru_RU.UTF-8", 1049, 0}));

// A stored 0 means that nothing was chosen, so each call has to look at the locale again. An index
// remembered from the German step would fail at the Japanese one.
TEST_F(LanguageTest, UnchosenLanguageFollowsEveryChangeOfTheLocale) {
  ASSERT_TRUE(WriteLanguageSetting(0));
  SetEnv("LANG", "de_DE.UTF-8");
  EXPECT_EQ(GetLanguageIndex(), 2);
  SetEnv("LANG", "ja_JP.UTF-8");
  EXPECT_EQ(GetLanguageIndex(), 5);
  SetEnv("LANG", "C.UTF-8");
  EXPECT_EQ(GetLanguageIndex(), 0);
  EXPECT_EQ(ReadLanguageSetting(), 0u);
}

// A Windows language id holds the primary language in its low ten bits and the territory variant
// above them. 3079 is 3 * 1024 + 7 and 1031 is 1 * 1024 + 7, so both are German. The encoding
// after the dot and the modifier after the @ have no influence.
TEST(LocaleNames, MapToWindowsLanguageIds) {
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

// The weaker variables stay set at each step, so the results show precedence: LC_MESSAGES beats
// LANG, and LC_ALL beats both.
TEST_F(LanguageTest, LcAllWinsOverLang) {
  SetEnv("LANG", "de_DE.UTF-8");
  SetEnv("LC_MESSAGES", "fr_FR.UTF-8");
  EXPECT_EQ(SystemLanguageId(), 1036);
  SetEnv("LC_ALL", "ja_JP.UTF-8");
  EXPECT_EQ(SystemLanguageId(), 1041);
}

struct ChosenLanguageCase {
  std::uint32_t stored;
  int shownIndex;
};

// A language the user chose wins over the locale, and is kept as it is; it is
// shown in the supported language of its primary language.
TEST_F(LanguageTest, ChosenLanguageWinsOverTheLocale) {
  SetEnv("LANG", "de_DE.UTF-8");
  // 2055 is 2 * 1024 + 7, German like 1031, so it is shown at index 2 while the id stays 2055.
  // 1049 has no file of its primary language and ends at index 0. The German locale would have
  // given 2, so the locale plays no part once a choice is stored.
  for (const ChosenLanguageCase c : {ChosenLanguageCase{2052, 1}, ChosenLanguageCase{1036, 3},
                                     ChosenLanguageCase{1033, 0}, ChosenLanguageCase{2055, 2},
                                     ChosenLanguageCase{1049, 0}}) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(WriteLanguageSetting(c.stored));
    EXPECT_EQ(GetLanguageId(), static_cast<int>(c.stored));
    EXPECT_EQ(GetLanguageIndex(), c.shownIndex);
    EXPECT_EQ(GetLangText("MAIN_CAPTION", GetLanguageIndex()), kCaptions[c.shownIndex]);
    EXPECT_EQ(ReadLanguageSetting(), c.stored);
  }
}

TEST_F(LanguageTest, LanguageValueOfTheWrongTypeIsReplaced) {
  std::filesystem::create_directories(paths_.configDir);
  // Written by hand because WriteLanguageSetting takes only numbers.
  WriteBytes(ProductSettingsPath(), "[Q318-RGB_ZM-2675-C]\nLANGUAGE=english\n");
  SetEnv("LANG", "fr_FR.UTF-8");
  // This must be read before GetLanguageId, which replaces the unusable text with 0.
  EXPECT_EQ(ReadLanguageSetting(), std::nullopt);
  EXPECT_EQ(GetLanguageId(), 1036);
  EXPECT_EQ(ReadLanguageSetting(), 0u);
}

TEST_F(LanguageTest, WithoutAWritableStoreTheLanguageIsDerivedEachTime) {
  // A plain file where a folder is needed stops the store from being created even for root, whom
  // permissions would not stop.
  WriteBytes(root_ / "config", "not a folder");
  SetEnv("LANG", "de_DE.UTF-8");
  EXPECT_EQ(GetLanguageId(), 1031);
  SetEnv("LANG", "es_ES.UTF-8");
  EXPECT_EQ(GetLanguageId(), 3082);
  // Still absent rather than 0, since the 0 had nowhere to be written.
  EXPECT_EQ(ReadLanguageSetting(), std::nullopt);
}

TEST_F(LanguageTest, TextLookupRules) {
  // Keys match regardless of letter case.
  EXPECT_EQ(GetLangText("main_caption", 0), "Keyboard settings");
  // An empty value is a valid text; only a missing key gives "#Error".
  EXPECT_EQ(GetLangText("EMPTY", 0), "");
  EXPECT_EQ(GetLangText("ABSENT", 0), "#Error");
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 5), "Japanese caption");
  EXPECT_EQ(GetLangText("EMPTY", 5), "#Error");  // no fallback to English for a missing key
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 6), "Keyboard settings");  // above 5 counts as 0
  EXPECT_EQ(GetLangText("MAIN_CAPTION", -1), "Keyboard settings");
  EXPECT_EQ(GetLightText("Speed", 0), "Speed");
  EXPECT_EQ(GetLightText("MAIN_CAPTION", 0), "#Error");  // sections are kept apart
  EXPECT_EQ(GetModeText(20, 0), "Custom");
  EXPECT_EQ(GetModeText(19, 0), "#Error");
}

TEST_F(LanguageTest, EditedLanguageFileTakesEffectAtTheNextLookup) {
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 0), "Keyboard settings");
  ASSERT_TRUE(WriteIniString(ProgramFile("Lang0409.ini"), "TEXT", "MAIN_CAPTION", "Changed"));
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 0), "Changed");
  // A deleted file must be noticed as well as an edited one: its old texts may not live on in
  // memory.
  std::filesystem::remove(ProgramFile("Lang0409.ini"));
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 0), "#Error");
}

TEST_F(LanguageTest, TextsComeFromTheProgramFolderOfTheMoment) {
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 0), "Keyboard settings");
  AppPaths moved = paths_;
  moved.programDir = root_ / "moved";
  std::filesystem::create_directories(moved.programDir);
  // Both folders hold a file of the same name, so texts remembered by file name alone would be
  // wrong here, and again after switching back.
  WriteBytes(moved.programDir / "Lang0409.ini", "[TEXT]\nMAIN_CAPTION=Moved\n");
  SetAppPaths(moved);
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 0), "Moved");
  SetAppPaths(paths_);
  EXPECT_EQ(GetLangText("MAIN_CAPTION", 0), "Keyboard settings");
}

}  // namespace
}  // namespace tolvaren
