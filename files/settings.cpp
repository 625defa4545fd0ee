/*
 * Reads and writes the program's settings as string values in three INI files: the product's, the
 * application profile's and the user's own. The first two are written through WriteStoreValue,
 * which makes their folder first. Switches are stored as "1" or "0", and only an exact "1" reads
 * as on.
 */
#include "files/settings.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/ini_file.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/text_keys.h"

namespace tolvaren {
namespace fs = std::filesystem;

namespace {

// Writes one value of a settings-store file, creating its folder when needed.
bool WriteStoreValue(const fs::path& file, std::string_view section, std::string_view name,
                     std::string_view value) {
  std::error_code error;
  // The error is not looked at: if the folder is missing after this, the write below decides the
  // result.
  fs::create_directories(file.parent_path(), error);
  return WriteIniString(file, section, name, value);
}

std::string_view Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

std::optional<std::uint32_t> ReadLanguageSetting() {
  const auto text = FindIniString(ProductSettingsPath(), kProductFolderName, kLanguageValueName);
  if (!text || text->empty()) return std::nullopt;
  std::uint32_t value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  // The whole text must be a decimal number that fits 32 bits. "1033x" stops before the x and
  // counts as absent, as does an overflowing number.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

bool WriteLanguageSetting(std::uint32_t languageId) {
  return WriteStoreValue(ProductSettingsPath(), kProductFolderName, kLanguageValueName,
                         std::to_string(languageId));
}

std::string GetAppProfileString(std::string_view section, std::string_view name,
                                std::string_view defaultValue) {
  return ReadIniString(AppProfileSettingsPath(), section, name, defaultValue);
}

bool WriteAppProfileString(std::string_view section, std::string_view name, std::string_view value) {
  return WriteStoreValue(AppProfileSettingsPath(), section, name, value);
}

bool WriteProfileList(const std::vector<std::string>& profileFiles) {
  const auto valueName = [](std::size_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "PROFILE%02zu", n);
    return std::string(name);
  };
  // PROFILE00 holds the count and the rows start at 1: two files give PROFILE00=2, PROFILE01 and
  // PROFILE02.
  bool written = WriteAppProfileString(kProfilesSection, valueName(0), std::to_string(profileFiles.size()));
  for (std::size_t row = 0; row < profileFiles.size(); ++row) {
    // The write stands before the && so that one failure does not skip the remaining rows, while
    // the result still becomes false.
    written = WriteAppProfileString(kProfilesSection, valueName(row + 1), profileFiles[row]) && written;
  }
  return written;
}

bool ReadFlipSetting() { return GetAppProfileString(kProfilesSection, kFlipValueName, "0") == "1"; }

bool WriteFlipSetting(bool flipped) {
  return WriteAppProfileString(kProfilesSection, kFlipValueName, Flag(flipped));
}

bool ReadRecordDelaySetting(int languageIndex) {
  // The value's name is itself a text chosen by language index, so reading and writing must use
  // the same index to be sure of meeting the same entry.
  const std::string name = GetText(text::kRecordPausesSettingName, languageIndex);
  const std::string value = GetAppProfileString(kProfilesSection, name, "0");
  if (value == "1") return true;
  // Anything other than "0" or "1" is reset to "0" in the store. A missing value reads as the
  // default "0" and causes no write.
  if (value != "0") WriteAppProfileString(kProfilesSection, name, "0");
  return false;
}

bool WriteRecordDelaySetting(int languageIndex, bool recordDelays) {
  return WriteAppProfileString(kProfilesSection, GetText(text::kRecordPausesSettingName, languageIndex),
                               Flag(recordDelays));
}

bool ReadLightingSwitchSetting() {
  return ReadIniString(UserSettingsPath(), kKeyColorSection, kLightingSwitchKey, "0") == "1";
}

bool WriteLightingSwitchSetting(bool on) {
  // Goes to the user data folder without the folder creation of WriteStoreValue;
  // EnsureUserDataFolder is what makes that folder.
  return WriteIniString(UserSettingsPath(), kKeyColorSection, kLightingSwitchKey, Flag(on));
}

}  // namespace tolvaren
