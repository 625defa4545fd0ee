// The program's data and settings folders inside a fresh folder of the
// test's own for as long as the object lives; the previous folders come back
// when it goes, also when a check ended the test half-way.
#pragma once

#include <filesystem>

#include "files/paths.h"
#include "files/tests/temp_dir.h"

namespace tolvaren::testing {

class ScopedAppPaths {
 public:
  ScopedAppPaths() : saved_(GetAppPaths()) {
    AppPaths paths = saved_;
    paths.userDataDir = folder_ / "data" / kProductFolderName;
    paths.configDir = folder_ / "config";
    SetAppPaths(paths);
  }
  ~ScopedAppPaths() { SetAppPaths(saved_); }
  ScopedAppPaths(const ScopedAppPaths&) = delete;
  ScopedAppPaths& operator=(const ScopedAppPaths&) = delete;

  // The test's folder, for files of its own.
  const std::filesystem::path& Folder() const { return folder_.Path(); }

 private:
  TempDir folder_;
  AppPaths saved_;
};

}  // namespace tolvaren::testing
