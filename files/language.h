// The user-interface language and the texts of the language file.
//
// Texts live in "Lang%04X.ini" (the Windows language id in upper-case hex) in
// the program folder, sections [TEXT], [LIGHT] and [MODE]. Every lookup reads
// the file, so an edited file takes effect at once; a missing key or file gives
// "#Error", a key with an empty value gives an empty text. Usable from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tolvaren {

inline constexpr std::string_view kMissingText = "#Error";
inline constexpr int kEnglishUs = 1033;
inline constexpr int kChineseSimplified = 2052;
inline constexpr int kGerman = 1031;
inline constexpr int kFrench = 1036;
inline constexpr int kSpanish = 3082;
inline constexpr int kJapanese = 1041;
// The languages the program ships a language file for, by language index.
inline constexpr std::array<int, 6> kSupportedLanguages{kEnglishUs, kChineseSimplified, kGerman,
                                                        kFrench,    kSpanish,           kJapanese};

// The Windows language id of a POSIX locale name such as "de_DE.UTF-8"; the
// language's main id when the territory is unknown; 1033 for "C", "POSIX" and
// languages this table does not know.
int LanguageIdFromLocale(std::string_view locale);
// The system's language from LC_ALL, LC_MESSAGES or LANG (the first one set).
int SystemLanguageId();

// The supported language a language id is shown in: the one of the same
// primary language (de_AT gives German, en_GB English), else US English.
int SupportedLanguageOf(int languageId);

// The user-interface language: the stored LANGUAGE value when the user chose
// one, otherwise the system language reduced to a supported one. The latter is
// not stored, so that the program follows a change of the locale.
int GetLanguageId();
// The position among the supported languages of the one GetLanguageId() is
// shown in (see SupportedLanguageOf).
int GetLanguageIndex();

// Texts of sections [TEXT], [LIGHT] and [MODE] in the language file of
// kSupportedLanguages[index] (an index outside 0..5 counts as 0), cut to 259 characters.
std::string GetLangText(std::string_view key, int index);
std::string GetLightText(std::string_view key, int index);
std::string GetModeText(std::string_view key, int index);
// The display name of lighting mode number mode.
std::string GetModeText(int mode, int index);

// Whether the language file of a language index can give every text the
// program looks up (text_keys.h). A file that cannot is said once at start.
struct LanguageFileCheck {
  std::filesystem::path file;
  bool readable = true;          // false: missing or unreadable
  std::size_t missingTexts = 0;  // texts it lacks (all of them when unreadable)
  std::string firstMissingKey;
  bool Complete() const { return readable && missingTexts == 0; }
};
LanguageFileCheck CheckLanguageFile(int index);
// What is wrong with the file, in English (the file cannot word it itself);
// empty when it is complete.
std::string LanguageFileProblem(const LanguageFileCheck& check);

}  // namespace tolvaren
