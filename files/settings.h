// Settings kept between runs: the per-user settings store (the product's
// LANGUAGE value and the application's PROFILES section, each in one INI file
// under $XDG_CONFIG_HOME) and wskb.ini in the user data folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvaren {

inline constexpr std::string_view kLanguageValueName = "LANGUAGE";
inline constexpr std::string_view kProfilesSection = "PROFILES";
inline constexpr std::string_view kFlipValueName = "Flip";
inline constexpr std::string_view kReadBackValueName = "ReadBackCheck";
inline constexpr std::string_view kKeyColorSection = "KEYCOLOR";
inline constexpr std::string_view kLightingSwitchKey = "DengCheck";

// The product's LANGUAGE value (a 32-bit number; 0 = none chosen yet). Nothing
// when it is absent or not a number (of the wrong type).
std::optional<std::uint32_t> ReadLanguageSetting();
bool WriteLanguageSetting(std::uint32_t languageId);

// Values of the application's settings sections (text values).
std::string GetAppProfileString(std::string_view section, std::string_view name,
                                std::string_view defaultValue);
bool WriteAppProfileString(std::string_view section, std::string_view name, std::string_view value);

// The profile dialog's list: PROFILE00 = number of rows, PROFILE01... = the files.
bool WriteProfileList(const std::vector<std::string>& profileFiles);
// The main dialog's flip setting ("0" or "1", default "0").
bool ReadFlipSetting();
bool WriteFlipSetting(bool flipped);
// Whether a send of the key maps and macros is read back from the keyboard
// and compared ("0" off, anything else on; default on).
bool ReadReadBackSetting();
bool WriteReadBackSetting(bool on);
// The macro recorder's "record the delays" option. Its value name is the language's
// MACRO_ACTION_RECORD_DELAY text; a value other than "0" or "1" reads as off and is
// written back as "0".
bool ReadRecordDelaySetting(int languageIndex);
bool WriteRecordDelaySetting(int languageIndex, bool recordDelays);

// wskb.ini: the lighting panel switch ("1" on, "0" off, default "0").
bool ReadLightingSwitchSetting();
bool WriteLightingSwitchSetting(bool on);

}  // namespace tolvaren
