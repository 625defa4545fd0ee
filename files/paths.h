// Where the program's files are: the program folder (skins, language file, help),
// the per-user data folder and the per-user settings store.
//
// Paths are computed once (at start-up, or at first use) and then fixed for the
// process. The environment variable TOLVAREN_PROGRAM_DIR overrides the program
// folder for tests and development.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tolvaren {

// Name of the per-user data folder and of the product's settings file.
inline constexpr std::string_view kProductFolderName = "Q318-RGB_ZM-2675-C";
inline constexpr std::string_view kProgramDirVariable = "TOLVAREN_PROGRAM_DIR";

struct AppPaths {
  std::filesystem::path programDir;   // Skins/, Lang0409.ini, Help/
  std::filesystem::path userDataDir;  // $XDG_DATA_HOME/Q318-RGB_ZM-2675-C
  std::filesystem::path configDir;    // $XDG_CONFIG_HOME: the settings store
};

// Computes the paths from the environment and the folder of the running program
// (an empty executableDir means: find the running program's folder).
AppPaths AppPathsFromEnvironment(const std::filesystem::path& executableDir = {});

// Fixes the process's paths; programs call it first thing with their own folder.
void InitAppPaths(const std::filesystem::path& executableDir);
// Replaces the process's paths (tests).
void SetAppPaths(const AppPaths& paths);
// The process's paths; computed from the environment at first use if not set.
AppPaths GetAppPaths();
// Changes whenever the process's paths are replaced: what was worked out from
// them under one value still holds while it stays.
std::uint64_t AppPathsVersion();

std::filesystem::path ProgramFolder();
std::filesystem::path UserDataFolder();
// A file of the program folder's Skins folder, e.g. SkinFile("Main.ini").
std::filesystem::path SkinFile(std::string_view name);
// The language file of a Windows language id: "Lang%04X.ini" in the program folder.
std::filesystem::path LanguageFilePath(int languageId);
std::filesystem::path HelpFolder();
std::filesystem::path HelpPagePath();
// wskb.ini in the user data folder.
std::filesystem::path UserSettingsPath();
// "UserDengColor_<n>.userd" in the user data folder (n = onboard profile 0 to 2).
std::filesystem::path UserLightingFilePath(int profile);
// The shipped template of the user lighting files, Skins/UserDengColor_3.userd.
std::filesystem::path UserLightingTemplatePath();
// The settings store's files: the product key and the framework's profile section.
std::filesystem::path ProductSettingsPath();
std::filesystem::path AppProfileSettingsPath();

// Makes sure the user data folder exists. When it has to be created, the three
// user lighting files are seeded from the shipped template (a copy that fails is
// skipped). An existing folder is left as it is. Returns whether the folder exists.
bool EnsureUserDataFolder();

}  // namespace tolvaren
