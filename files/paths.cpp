/*
 * Holds one AppPaths for the process behind pathsMutex and derives file locations from it. The
 * value comes from SetAppPaths, or from the environment when a path is asked for before that. The
 * folder accessors copy what they need under the lock, and the file functions build on those
 * copies without locking themselves. Replacing the paths raises pathsVersion, by which
 * LanguageFileOf in files/language.cpp notices that its kept paths are out of date.
 * EnsureUserDataFolder is what creates folders and files on disk.
 */
#include "files/paths.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "files/replace_file.h"
#include "files/safe_read.h"

namespace tolvaren {
namespace fs = std::filesystem;

namespace {

#ifndef TOLVAREN_DATA_RELATIVE_DIR
#define TOLVAREN_DATA_RELATIVE_DIR "../share/tolvaren"
#endif

constexpr std::string_view kLanguageFileProbe = "Lang0409.ini";
constexpr std::string_view kUserSettingsName = "wskb.ini";
constexpr std::string_view kTemplateName = "UserDengColor_3.userd";
constexpr std::string_view kAppRegistryKey = "Tolvaren_Marquel";
constexpr std::string_view kAppName = "Halvoren Q318-RGB Keyboard";

std::mutex pathsMutex;
std::optional<AppPaths> processPaths;
std::atomic<std::uint64_t> pathsVersion{0};

// The process's paths, made from the environment at first use; pathsMutex held.
const AppPaths& CurrentPaths() {
  // AppPathsFromEnvironment must not call the accessors below: the mutex is already held here and
  // is not recursive. pathsVersion stays as it is, since no earlier paths are replaced.
  if (!processPaths) processPaths = AppPathsFromEnvironment();
  return *processPaths;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// An XDG base folder: the variable when it holds an absolute path, else HOME + fallback.
fs::path XdgFolder(const char* variable, std::string_view homeRelative) {
  const fs::path value = Environment(variable);
  if (value.is_absolute()) return value;
  const std::string home = Environment("HOME");
  if (home.empty()) return {};
  return fs::path(home) / homeRelative;
}

fs::path RunningProgramFolder() {
  std::error_code error;
  // Where the platform offers it, the link to the running executable.
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (!error) return executable.parent_path();
  return fs::current_path(error);
}

fs::path ProgramFolderFor(const fs::path& executableDir) {
  const std::string overridden = Environment(std::string(kProgramDirVariable).c_str());
  // Taken as given, without looking for the language file in it.
  if (!overridden.empty()) return overridden;
  std::error_code error;
  // Build tree: the data files are copied beside the executables.
  if (fs::exists(executableDir / kLanguageFileProbe, error)) return executableDir;
  // Installed: the data folder relative to the executables' folder.
  const fs::path installed = (executableDir / TOLVAREN_DATA_RELATIVE_DIR).lexically_normal();
  if (fs::exists(installed / kLanguageFileProbe, error)) return installed;
  return executableDir;
}

}  // namespace

AppPaths AppPathsFromEnvironment(const fs::path& executableDir) {
  AppPaths paths;
  paths.programDir = ProgramFolderFor(executableDir.empty() ? RunningProgramFolder() : executableDir);
  const fs::path data = XdgFolder("XDG_DATA_HOME", ".local/share");
  // Without this test an empty base would leave a relative path, resolved against the current
  // folder. An empty userDataDir makes EnsureUserDataFolder return false instead.
  if (!data.empty()) paths.userDataDir = data / kProductFolderName;
  paths.configDir = XdgFolder("XDG_CONFIG_HOME", ".config");
  return paths;
}

void InitAppPaths(const fs::path& executableDir) { SetAppPaths(AppPathsFromEnvironment(executableDir)); }

void SetAppPaths(const AppPaths& paths) {
  // Both changes are made under the lock, so a thread that sees the new number and then asks for a
  // path gets one from the new paths.
  const std::lock_guard lock(pathsMutex);
  processPaths = paths;
  ++pathsVersion;
}

AppPaths GetAppPaths() {
  const std::lock_guard lock(pathsMutex);
  return CurrentPaths();
}

std::uint64_t AppPathsVersion() { return pathsVersion.load(); }

// A copy of one path alone: paths are copied component by component.
fs::path ProgramFolder() {
  const std::lock_guard lock(pathsMutex);
  return CurrentPaths().programDir;
}
fs::path UserDataFolder() {
  const std::lock_guard lock(pathsMutex);
  return CurrentPaths().userDataDir;
}
fs::path SkinFile(std::string_view name) { return ProgramFolder() / "Skins" / name; }

fs::path LanguageFilePath(int languageId) {
  char name[32];
  // 2052 is 0x0804 and gives "Lang0804.ini". The mask keeps the number to four digits.
  std::snprintf(name, sizeof name, "Lang%04X.ini", static_cast<unsigned>(languageId) & 0xFFFFu);
  return ProgramFolder() / name;
}

fs::path HelpFolder() { return ProgramFolder() / "Help"; }
fs::path HelpPagePath() { return HelpFolder() / "index.html"; }
fs::path UserSettingsPath() { return UserDataFolder() / kUserSettingsName; }

fs::path UserLightingFilePath(int profile) {
  return UserDataFolder() / ("UserDengColor_" + std::to_string(profile) + ".userd");
}

fs::path UserLightingTemplatePath() { return SkinFile(kTemplateName); }

fs::path ProductSettingsPath() {
  return GetAppPaths().configDir / (std::string(kProductFolderName) + ".ini");
}

fs::path AppProfileSettingsPath() {
  return GetAppPaths().configDir / kAppRegistryKey / (std::string(kAppName) + ".ini");
}

bool EnsureUserDataFolder() {
  const fs::path folder = UserDataFolder();
  if (folder.empty()) return false;
  std::error_code error;
  if (fs::is_directory(folder, error)) return true;
  // create_directories also returns false when the folder is already there, as when another
  // process made it since the test above, so a second look at the folder decides.
  if (!fs::create_directories(folder, error) && !fs::is_directory(folder, error)) return false;
  const FileBytes source = ReadRegularFile(UserLightingTemplatePath(), kTextFileSizeLimit);
  // Without a readable template the folder stays unseeded, but it exists, so the answer is still
  // true.
  if (!source.Ok()) return true;
  for (int profile = 0; profile < 3; ++profile) ReplaceFileContents(UserLightingFilePath(profile), source.bytes);
  return true;
}

}  // namespace tolvaren
