/*
 * Turns the user's language choice into a file and reads texts from it. A locale name or the
 * stored setting gives a Windows language id, SupportedLanguageOf reduces that id to a shipped
 * one, and its position in kSupportedLanguages is the index the text getters take. Those getters
 * go through TextOf, which picks the path with LanguageFileOf and reads the value by
 * FindIniString. CheckLanguageFile loads the same file into its own IniDocument and counts absent
 * keys, and LanguageFileProblem words that result for the user.
 */
#include "files/language.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "files/ini_file.h"
#include "files/paths.h"
#include "files/settings.h"
#include "files/text_keys.h"

namespace tolvaren {
namespace {

struct LocaleId {
  std::string_view language;
  std::string_view territory;  // empty: the language's main id
  int id;
};

// A language needs a row with an empty territory, or its unlisted territories fall through to US
// English in LanguageIdFromLocale. The comparison there is case-sensitive, so languages stand in
// lower case and territories in upper case.
constexpr LocaleId kLocaleIds[] = {
    {"en", "", 1033},   {"en", "US", 1033}, {"en", "GB", 2057},  {"en", "AU", 3081},
    {"en", "CA", 4105}, {"en", "NZ", 5129}, {"en", "IE", 6153},  {"en", "ZA", 7177},
    {"en", "JM", 8201}, {"en", "AG", 9225},  {"en", "BS", 9225},  {"en", "BB", 9225},
    {"en", "BZ", 10249}, {"en", "TT", 11273},
    {"de", "", 1031},   {"de", "DE", 1031}, {"de", "CH", 2055},  {"de", "AT", 3079},
    {"de", "LU", 4103}, {"de", "LI", 5127},
    {"fr", "", 1036},   {"fr", "FR", 1036}, {"fr", "BE", 2060},  {"fr", "CA", 3084},
    {"fr", "CH", 4108}, {"fr", "LU", 5132},
    {"es", "", 3082},   {"es", "ES", 3082}, {"es", "MX", 2058},  {"es", "AR", 11274},
    {"es", "CO", 9226}, {"es", "CL", 13322}, {"es", "US", 21514},
    {"zh", "", 2052},   {"zh", "CN", 2052}, {"zh", "TW", 1028},  {"zh", "HK", 3076},
    {"zh", "SG", 4100}, {"zh", "MO", 5124},
    {"ja", "", 1041},   {"ja", "JP", 1041},
    {"it", "", 1040},   {"pt", "", 2070},   {"pt", "BR", 1046},  {"ru", "", 1049},
    {"ko", "", 1042},   {"nl", "", 1043},   {"pl", "", 1045},
};

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The language file of a supported slot. Texts are looked up by the hundred:
// each thread keeps the paths while the process's paths stay.
const std::filesystem::path& LanguageFileOf(std::size_t slot) {
  thread_local std::optional<std::uint64_t> madeFor;
  thread_local std::array<std::filesystem::path, kSupportedLanguages.size()> files;
  // The version is read before the paths are built: if they are replaced in between, madeFor holds
  // the older number and the next call builds them again. An empty madeFor differs from version 0
  // too, so a thread's first call fills the array.
  if (const std::uint64_t version = AppPathsVersion(); madeFor != version) {
    for (std::size_t i = 0; i < files.size(); ++i) files[i] = LanguageFilePath(kSupportedLanguages[i]);
    madeFor = version;
  }
  return files[slot];
}

std::string TextOf(std::string_view section, std::string_view key, int index) {
  const std::size_t slot =
      (index < 0 || static_cast<std::size_t>(index) >= kSupportedLanguages.size()) ? 0 : static_cast<std::size_t>(index);
  const auto text = FindIniString(LanguageFileOf(slot), section, key);
  // A key that is present but empty gives an optional holding an empty string, hence an empty text
  // and not kMissingText.
  return text ? *text : std::string(kMissingText);
}

}  // namespace

int LanguageIdFromLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  const auto separator = name.find_first_of("_-");
  const std::string_view language = name.substr(0, separator);
  const std::string_view territory =
      separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
  int languageMain = 0;
  // "de_BE.UTF-8" arrives here as "de" and "BE"; no row has that pair, so the "de" row with the
  // empty territory supplies 1031. "de_CH" returns 2055 at its own row.
  for (const LocaleId& entry : kLocaleIds) {
    if (entry.language != language) continue;
    if (entry.territory == territory) return entry.id;
    if (entry.territory.empty()) languageMain = entry.id;
  }
  return languageMain != 0 ? languageMain : kEnglishUs;
}

int SystemLanguageId() {
  // An empty variable counts as unset, but "C" does not: LC_ALL=C ends the search with 1033 even
  // when LANG is de_DE.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string value = Environment(variable);
    if (!value.empty()) return LanguageIdFromLocale(value);
  }
  return kEnglishUs;
}

int SupportedLanguageOf(int languageId) {
  // The low ten bits of a Windows language id name the language, the rest its territory.
  constexpr int kPrimaryLanguageMask = 0x3FF;
  // Swiss German 2055 is 0x807 and 1031 is 0x407; both leave 7 under the mask, so 2055 gives 1031.
  // In the same way 1028 gives 2052.
  for (const int supported : kSupportedLanguages) {
    if ((supported & kPrimaryLanguageMask) == (languageId & kPrimaryLanguageMask)) return supported;
  }
  return kEnglishUs;
}

int GetLanguageId() {
  const auto stored = ReadLanguageSetting();
  if (!stored) WriteLanguageSetting(0);  // absent or of the wrong type
  // A stored 0 stands for following the system. Another stored id is returned as it is, supported
  // or not; GetLanguageIndex reduces it.
  if (stored && *stored != 0) return static_cast<int>(*stored);
  return SupportedLanguageOf(SystemLanguageId());
}

int GetLanguageIndex() {
  const int shown = SupportedLanguageOf(GetLanguageId());
  // Always found, since SupportedLanguageOf returns an element of this array or kEnglishUs, which
  // is its first.
  const auto found = std::find(kSupportedLanguages.begin(), kSupportedLanguages.end(), shown);
  return static_cast<int>(found - kSupportedLanguages.begin());
}

std::string GetLangText(std::string_view key, int index) { return TextOf("TEXT", key, index); }
std::string GetLightText(std::string_view key, int index) { return TextOf("LIGHT", key, index); }
std::string GetModeText(std::string_view key, int index) { return TextOf("MODE", key, index); }
std::string GetModeText(int mode, int index) { return GetModeText(std::to_string(mode), index); }

LanguageFileCheck CheckLanguageFile(int index) {
  const std::size_t slot =
      (index < 0 || static_cast<std::size_t>(index) >= kSupportedLanguages.size()) ? 0 : static_cast<std::size_t>(index);
  LanguageFileCheck check;
  check.file = LanguageFilePath(kSupportedLanguages[slot]);
  IniDocument document;
  check.readable = document.Load(check.file);
  for (const TextKey& key : LookedUpTexts()) {
    const std::string_view section = key.section == TextSection::Text    ? "TEXT"
                                     : key.section == TextSection::Light ? "LIGHT"
                                                                         : "MODE";
    // After a failed load the lookup is skipped and every text counts as missing. A key with an
    // empty value counts as present.
    if (check.readable && document.Find(section, key.key)) continue;
    if (check.missingTexts++ == 0) check.firstMissingKey = std::string(key.key);
  }
  return check;
}

std::string LanguageFileProblem(const LanguageFileCheck& check) {
  if (check.Complete()) return {};
  const std::string file = check.file.string();
  if (!check.readable)
    return "The language file " + file + " is missing or cannot be read, so texts show as \"" +
           std::string(kMissingText) + "\". Installing the program again puts it back.";
  return "The language file " + file + " lacks " + std::to_string(check.missingTexts) +
         " of the program's texts (the first is " + check.firstMissingKey + "), so those show as \"" +
         std::string(kMissingText) + "\". Installing the program again puts it back.";
}

}  // namespace tolvaren
