// The files shipped beside the program, as copied into the build tree: every
// text the program looks up is in each language file with the arguments its use
// passes, the translations match the English file key for key, and the user
// lighting template and help page are complete.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "files/ini_file.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/tests/temp_dir.h"
#include "files/text_format.h"
#include "files/text_keys.h"
#include "files/utf.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;

// Display-name keys of the rows of the key table.
const char* const kKeyNameTexts[] = {
    "IDS_KEYBOARD_ESC",
    "IDS_KEYBOARD_1",
    "IDS_KEYBOARD_2",
    "IDS_KEYBOARD_3",
    "IDS_KEYBOARD_4",
    "IDS_KEYBOARD_5",
    "IDS_KEYBOARD_6",
    "IDS_KEYBOARD_7",
    "IDS_KEYBOARD_8",
    "IDS_KEYBOARD_9",
    "IDS_KEYBOARD_0",
    "IDS_KEYBOARD_MINUS",
    "IDS_KEYBOARD_EQU",
    "IDS_KEYBOARD_BS",
    "IDS_KEYBOARD_TAB",
    "IDS_KEYBOARD_Q",
    "IDS_KEYBOARD_W",
    "IDS_KEYBOARD_E",
    "IDS_KEYBOARD_R",
    "IDS_KEYBOARD_T",
    "IDS_KEYBOARD_Y",
    "IDS_KEYBOARD_U",
    "IDS_KEYBOARD_I",
    "IDS_KEYBOARD_O",
    "IDS_KEYBOARD_P",
    "IDS_KEYBOARD_SB1",
    "IDS_KEYBOARD_SB2",
    "IDS_KEYBOARD_ENTER",
    "IDS_KEYBOARD_LCTRL",
    "IDS_KEYBOARD_A",
    "IDS_KEYBOARD_S",
    "IDS_KEYBOARD_D",
    "IDS_KEYBOARD_F",
    "IDS_KEYBOARD_G",
    "IDS_KEYBOARD_H",
    "IDS_KEYBOARD_J",
    "IDS_KEYBOARD_K",
    "IDS_KEYBOARD_L",
    "IDS_KEYBOARD_SEM",
    "IDS_KEYBOARD_QUOT",
    "IDS_KEYBOARD_AID1",
    "IDS_KEYBOARD_LSHIFT",
    "IDS_KEYBOARD_AV",
    "IDS_KEYBOARD_Z",
    "IDS_KEYBOARD_X",
    "IDS_KEYBOARD_C",
    "IDS_KEYBOARD_V",
    "IDS_KEYBOARD_B",
    "IDS_KEYBOARD_N",
    "IDS_KEYBOARD_M",
    "IDS_KEYBOARD_COMMA",
    "IDS_KEYBOARD_PER",
    "IDS_KEYBOARD_VIR",
    "IDS_KEYBOARD_RSHIFT",
    "IDS_KEYBOARD_S_AST",
    "IDS_KEYBOARD_LALT",
    "IDS_KEYBOARD_SPACE",
    "IDS_KEYBOARD_CAPS",
    "IDS_KEYBOARD_F1",
    "IDS_KEYBOARD_F2",
    "IDS_KEYBOARD_F3",
    "IDS_KEYBOARD_F4",
    "IDS_KEYBOARD_F5",
    "IDS_KEYBOARD_F6",
    "IDS_KEYBOARD_F7",
    "IDS_KEYBOARD_F8",
    "IDS_KEYBOARD_F9",
    "IDS_KEYBOARD_F10",
    "IDS_KEYBOARD_PAUSE",
    "IDS_KEYBOARD_SCROLL",
    "IDS_KEYBOARD_S_7",
    "IDS_KEYBOARD_S_8",
    "IDS_KEYBOARD_S_9",
    "IDS_KEYBOARD_S_MINUS",
    "IDS_KEYBOARD_S_4",
    "IDS_KEYBOARD_S_5",
    "IDS_KEYBOARD_S_6",
    "IDS_KEYBOARD_S_PLUS",
    "IDS_KEYBOARD_S_1",
    "IDS_KEYBOARD_S_2",
    "IDS_KEYBOARD_S_3",
    "IDS_KEYBOARD_S_0",
    "IDS_KEYBOARD_S_DEL",
    "IDS_KEYBOARD_SYSREQ",
    "IDS_KEYBOARD_K45",
    "IDS_KEYBOARD_F11",
    "IDS_KEYBOARD_F12",
    "IDS_KEYBOARD_ROMA",
    "IDS_KEYBOARD_KL",
    "IDS_KEYBOARD_KR",
    "IDS_KEYBOARD_K56",
    "IDS_KEYBOARD_CHG",
    "IDS_KEYBOARD_N_CHG",
    "IDS_KEYBOARD_K14",
    "IDS_KEYBOARD_K107",
    "MEDIA_PREV_TRACK_4",
    "MEDIA_Next_TRACK_5",
    "IDS_KEYBOARD_S_ENTER",
    "IDS_KEYBOARD_RCTRL",
    "MEDIA_MUTE_8",
    "MEDIA_CALC_17",
    "MEDIA_PALY_PAUSE_2",
    "MEDIA_STOP_PALY_3",
    "MEDIA_V_LOW_6",
    "MEDIA_V_ADD_7",
    "MEDIA_WWW_HOME_9",
    "IDS_KEYBOARD_S_VIR",
    "IDS_KEYBOARD_PRINT",
    "IDS_KEYBOARD_RALT",
    "IDS_KEYBOARD_NUM",
    "IDS_KEYBOARD_BREAK",
    "IDS_KEYBOARD_HOME",
    "IDS_KEYBOARD_UP",
    "IDS_KEYBOARD_PAGE_UP",
    "IDS_KEYBOARD_LEFT",
    "IDS_KEYBOARD_RIGHT",
    "IDS_KEYBOARD_END",
    "IDS_KEYBOARD_DOWN",
    "IDS_KEYBOARD_PAGE_DOWN",
    "IDS_KEYBOARD_INSERT",
    "IDS_KEYBOARD_DELETE",
    "IDS_KEYBOARD_LWIN",
    "IDS_KEYBOARD_RWIN",
    "IDS_KEYBOARD_APP",
    "IDS_KEYBOARD_POWER",
    "IDS_KEYBOARD_SLEEP",
    "IDS_KEYBOARD_ROLL_UP",
    "IDS_KEYBOARD_ROLL_DOWN",
    "IDS_KEYBOARD_WAKE",
    "MEDIA_WWW_SEARCH_15",
    "MEDIA_WWW_FAVORITE_14",
    "MEDIA_WWW_REFRESH_10",
    "MEDIA_WWW_STOP_11",
    "MEDIA_WWW_FORWARD_13",
    "MEDIA_WWW_BACK_12",
    "MEDIA_MY_PC_16",
    "MEDIA_MAIL_18",
    "MEDIA_PALYER_1",
    "IDS_KEYBOARD_MOU_PANLEFT",
    "IDS_KEYBOARD_MOU_PANRIGHT",
    "IDS_KEYBOARD_MOU_DBCLICK",
    "IDS_KEYBOARD_MOU_LEFT",
    "IDS_KEYBOARD_MOU_RIGHT",
    "IDS_KEYBOARD_MOU_MIDDLE",
    "IDS_KEYBOARD_FUNC_ZOOMOUT",
    "IDS_KEYBOARD_FUNC_ZOOMIN",
    "IDS_KEYBOARD_FUNC_COPY",
    "IDS_KEYBOARD_FUNC_CUT",
    "IDS_KEYBOARD_FUNC_PASTE",
    "IDS_KEYBOARD_FUNC_MINI",
    "IDS_KEYBOARD_FUNC_MAXI",
    "IDS_KEYBOARD_FUNC_WORD",
    "IDS_KEYBOARD_FUNC_EXCEL",
    "IDS_KEYBOARD_FUNC_POWERPOINT",
    "IDS_KEYBOARD_FUNC_CALENDAR"
};

// Turns the section tag of a TextKey into the section name written in the language file. The
// switch has no default, so a compiler that warns on unhandled enumerators can point here when
// TextSection grows; until a case is added, such a value falls through to an empty name.
std::string SectionName(TextSection section) {
  switch (section) {
    case TextSection::Text: return "TEXT";
    case TextSection::Light: return "LIGHT";
    case TextSection::Mode: return "MODE";
  }
  return {};
}

// Every language file the program offers, each checked on its own.
class ShippedFiles : public ::testing::TestWithParam<int> {
 protected:
  // A fatal failure here makes the test framework skip the test body, so the tests below may use
  // language_ without asking whether it was loaded.
  void SetUp() override {
    ASSERT_TRUE(language_.Load(LanguageFilePath(GetParam()))) << LanguageFilePath(GetParam());
  }
  // Filled anew for every test, because the framework builds a fresh fixture object for each test
  // and parameter.
  IniDocument language_;
};

// Walks the list that text_keys.h builds, so a key added there is checked here in every language
// without a change to this test.
TEST_P(ShippedFiles, LanguageFileHasEveryLookedUpTextWithItsArguments) {
  for (const TextKey& key : LookedUpTexts()) {
    SCOPED_TRACE(SectionName(key.section) + "/" + std::string(key.key));
    const auto text = language_.Find(SectionName(key.section), key.key);
    // Fatal, because the checks below dereference the optional. The first missing text therefore
    // ends the test for this language, and later keys are not looked at until it is there.
    ASSERT_TRUE(text.has_value());
    EXPECT_FALSE(text->empty());
    EXPECT_LE(CountChars(*text), kIniValueMaxChars);
    // Kind, number and order must all agree. For "ds" the text needs a number and then a text; a
    // translation that swaps them yields "sd" and fails, and so does a conversion reported as '?'.
    EXPECT_EQ(FormatArgumentKinds(*text), key.args);
    // The comparison above lets "%%" through, since it asks for no argument. A text without
    // arguments is shown as it is, so "%%" would appear doubled; hence no '%' at all.
    if (key.args.empty()) {
      EXPECT_EQ(text->find('%'), std::string::npos) << "a text shown as it is holds no '%'";
    }
  }
}

// Texts put in front of something else end in a blank, which only quotes keep.
TEST_P(ShippedFiles, TextsThatArePrefixesKeepTheirTrailingBlank) {
  // A missing key becomes an empty string and fails both checks. The size must exceed 1 so that a
  // lone blank does not pass: ": " with its two characters is the shortest kind accepted.
  for (const char* key : {"KEY_PROMPT_SET", "MACRO_NEW_PREFIX", "PROFILE_TIP"}) {
    const std::string text = language_.Find("TEXT", key).value_or("");
    EXPECT_GT(text.size(), 1u) << key;
    EXPECT_TRUE(text.ends_with(' ')) << key << ": \"" << text << "\"";
  }
}

// These names come from kKeyNameTexts and have no rows in text_keys.h, so the test over
// LookedUpTexts does not reach them. They are shown without arguments, hence the ban on '%'.
TEST_P(ShippedFiles, LanguageFileNamesEveryKey) {
  for (const char* key : kKeyNameTexts) {
    const auto text = language_.Find("TEXT", key);
    ASSERT_TRUE(text.has_value()) << key;
    EXPECT_FALSE(text->empty()) << key;
    EXPECT_EQ(text->find('%'), std::string::npos) << key;
  }
}

// This text is used as a key in a settings file as well, so each translation must be a name that
// Set accepts and Find returns again. A wording that is fine on screen can still fail here.
TEST_P(ShippedFiles, RecordDelayTextServesAsASettingName) {
  const std::string name = *language_.Find("TEXT", text::kRecordPausesSettingName.key);
  IniDocument settings;
  EXPECT_TRUE(settings.Set("PROFILES", name, "1"));
  EXPECT_EQ(settings.Find("PROFILES", name), "1");
}

// The section and key names of a language file, in the order of the file.
std::vector<std::pair<std::string, std::string>> KeysOf(const fs::path& path) {
  // A plain line scan is used beside IniDocument because a vector keeps repeated keys, which the
  // caller counts.
  std::vector<std::pair<std::string, std::string>> keys;
  std::istringstream in(testing::ReadBytes(path));
  std::string section;
  for (std::string line; std::getline(in, line);) {
    // Must come before the tests on line[0]: with the three-byte UTF-8 mark still in front, a
    // first line "[TEXT]" would not be seen as a section and its keys would be filed under an
    // empty name.
    if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // For "[TEXT]" the bracket is found at 5, so 4 characters from index 1 give "TEXT".
      section = line.substr(1, line.find(']') - 1);
    } else if (const auto equals = line.find('='); equals != std::string::npos) {
      // Cut at the first '=', so "K=a=b" gives "K". The value is dropped, and with it any carriage
      // return at the end of the line.
      keys.emplace_back(section, line.substr(0, equals));
    }
  }
  return keys;
}

// A translation holds what the English file holds, key for key, and each of
// its formats takes the arguments of the English one.
TEST_P(ShippedFiles, TranslationHasTheKeysAndPlaceholdersOfTheEnglishFile) {
  IniDocument english;
  ASSERT_TRUE(english.Load(LanguageFilePath(kEnglishUs)));
  const auto englishKeys = KeysOf(LanguageFilePath(kEnglishUs));
  const auto keys = KeysOf(LanguageFilePath(GetParam()));
  // Sets make the comparison independent of order and fold repeated keys into one. Both directions
  // are checked with non-fatal expectations, so one run lists every missing and every surplus key.
  const std::set<std::pair<std::string, std::string>> have(keys.begin(), keys.end());
  const std::set<std::pair<std::string, std::string>> want(englishKeys.begin(), englishKeys.end());
  for (const auto& [section, key] : want) EXPECT_TRUE(have.contains({section, key})) << "missing " << section << "/" << key;
  for (const auto& [section, key] : have) EXPECT_TRUE(want.contains({section, key})) << "not in English " << section << "/" << key;
  // The vector still counts repeats and the set does not: 300 entries with one key repeated leave
  // 299 in the set, and the sizes differ.
  EXPECT_EQ(keys.size(), have.size()) << "a key given twice";
  for (const auto& [section, key] : englishKeys) {
    const auto text = language_.Find(section, key);
    if (!text) continue;  // reported above
    // Compares against the English text and not against a TextKey, so keys that no constant names
    // are covered too. Arguments are filled in by order, so a translation may not rearrange them.
    EXPECT_EQ(FormatArgumentKinds(*text), FormatArgumentKinds(*english.Find(section, key)))
        << section << "/" << key << ": " << *text;
    EXPECT_LE(CountChars(*text), kIniValueMaxChars) << section << "/" << key;
  }
}

// Gives each parameter a readable test name made of letters and digits only, as the framework
// requires; 1033 becomes "Lang0409". Four letters, at most eight hex digits of a 32-bit value and
// the terminator fit in the 16 bytes.
std::string LanguageName(const ::testing::TestParamInfo<int>& info) {
  char name[16];
  std::snprintf(name, sizeof name, "Lang%04X", static_cast<unsigned>(info.param));
  return name;
}

// Runs each TEST_P above once per supported language, so a language added to that list needs its
// file before these tests pass.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedFiles, ::testing::ValuesIn(kSupportedLanguages), LanguageName);

// The English prefixes as they are shown.
TEST(ShippedEnglishFile, PrefixesAreAsShown) {
  IniDocument english;
  ASSERT_TRUE(english.Load(LanguageFilePath(kEnglishUs)));
  // Find yields an optional, so a missing key compares unequal and fails the check like a wrong
  // text does. The trailing blanks are part of the expected values.
  EXPECT_EQ(english.Find("TEXT", "KEY_PROMPT_SET"), ": ");
  EXPECT_EQ(english.Find("TEXT", "MACRO_NEW_PREFIX"), "Macro ");
  EXPECT_EQ(english.Find("TEXT", "PROFILE_TIP"), "Profile: ");
}

// Splits a comma-separated value: "255,0,10" gives 255, 0 and 10, and an empty value gives no
// numbers. A part that does not start with a number makes std::stoi throw, which ends the test as
// failed.
std::vector<int> Numbers(const std::string& value) {
  std::vector<int> numbers;
  std::istringstream in(value);
  for (std::string part; std::getline(in, part, ',');) numbers.push_back(std::stoi(part));
  return numbers;
}

// Checks three colour parts from 0 to 255 and, when count is 4, a last number that is 0 or 1.
// count must be at least 3, as the loop reads three entries. The fatal checks leave only this
// function; the calling test goes on with its next entry.
void ExpectColour(const std::optional<std::string>& value, std::size_t count) {
  ASSERT_TRUE(value.has_value());
  const std::vector<int> numbers = Numbers(*value);
  ASSERT_EQ(numbers.size(), count) << *value;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_GE(numbers[i], 0);
    EXPECT_LE(numbers[i], 255);
  }
  if (count == 4) {
    EXPECT_TRUE(numbers[3] == 0 || numbers[3] == 1) << *value;
  }
}

TEST(ShippedTemplate, HoldsTenUserModesWithAColourForEveryKeyPosition) {
  IniDocument lighting;
  ASSERT_TRUE(lighting.Load(UserLightingTemplatePath())) << UserLightingTemplatePath();
  // The fallback -1 lies outside 0 to 9, so a missing entry fails the range check instead of
  // passing as mode 0.
  const int present = std::stoi(lighting.Find("PRESENTMODE", "mode").value_or("-1"));
  EXPECT_GE(present, 0);
  EXPECT_LE(present, 9);
  for (int mode = 0; mode < 10; ++mode) {
    SCOPED_TRACE("Mode" + std::to_string(mode));
    const auto name = lighting.Find("MODENAME", std::to_string(mode));
    ASSERT_TRUE(name.has_value());
    EXPECT_FALSE(name->empty());
    const std::string section = "Mode" + std::to_string(mode);
    const std::string tool = lighting.Find(section, "tool").value_or("");
    EXPECT_TRUE(tool == "0" || tool == "1");
    ExpectColour(lighting.Find(section, "jcolor"), 3);
    ExpectColour(lighting.Find(section, "color"), 3);
    // Each of the ten sections needs the keys "0" to "125", which makes 1260 entries of four
    // numbers; a gap shows up as a missing value in ExpectColour.
    for (int position = 0; position < 126; ++position) {
      ExpectColour(lighting.Find(section, std::to_string(position)), 4);
    }
  }
}

TEST(ShippedHelp, IsASelfContainedPage) {
  const std::string page = testing::ReadBytes(HelpPagePath());
  ASSERT_FALSE(page.empty()) << HelpPagePath();
  // The closing tag stands near the end of a page, so finding it shows that the text was not cut
  // short. The next two checks rule out files that the page would have to load, such as images,
  // scripts and style sheets; ordinary links are still allowed.
  EXPECT_NE(page.find("</html>"), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("<link"), std::string::npos);
}

}  // namespace
}  // namespace tolvaren
