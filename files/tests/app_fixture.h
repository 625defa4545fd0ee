// A test fixture that gives the process its own program, data and settings
// folders, and sets environment variables for the length of one test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

#include "files/paths.h"
#include "files/tests/temp_dir.h"

namespace tolvaren::testing {

// A derived fixture that overrides SetUp must call this one first, since the paths are filled in
// and installed there.
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetAppPaths();
    paths_.programDir = root_ / "program";
    paths_.userDataDir = root_ / "data" / kProductFolderName;
    paths_.configDir = root_ / "config";
    // Only the program side is created. The data and config folders stay absent, so tests can
    // watch them being made or block them.
    std::filesystem::create_directories(paths_.programDir / "Skins");
    SetAppPaths(paths_);
    // Clears the developer's own locale, so that results depend only on what a test sets.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) SetEnv(name, std::nullopt);
  }
  void TearDown() override {
    SetAppPaths(saved_);
    for (const auto& [name, value] : savedEnv_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

  void SetEnv(const std::string& name, std::optional<std::string> value) {
    // Only the first change of a name records the old value; a later one would save the test's
    // own. An empty optional means the variable was unset, and TearDown unsets it again.
    if (!savedEnv_.count(name)) {
      const char* old = std::getenv(name.c_str());
      savedEnv_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }

  std::filesystem::path ProgramFile(std::string_view name) const { return paths_.programDir / name; }

  TempDir root_;
  AppPaths paths_;

 private:
  AppPaths saved_;
  std::map<std::string, std::optional<std::string>> savedEnv_;
};

}  // namespace tolvaren::testing
