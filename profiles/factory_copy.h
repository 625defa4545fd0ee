#pragma once
// The factory copy: the configuration a keyboard held when the program first
// met it (its three key maps and its macros), kept as a profile file in the
// user data folder before the program writes anything to the keyboard. It is
// written once and never replaced, so the user can always go back to it with
// restore; the restore dialog starts in its folder.
#include <filesystem>

#include "config/config_image.h"

namespace tolvaren {

// "Factory copy.fwc" in the user data folder.
std::filesystem::path FactoryCopyPath();
// Where the restore file dialog starts: the folder of the factory copy.
std::filesystem::path RestoreStartFolder();

enum class FactoryCopy {
  Written,      // this call wrote it
  AlreadyKept,  // a factory copy was there already and stays as it is
  Failed,       // none was there and none could be written
};

// Saves image, as read from the keyboard, as the factory copy unless one
// exists. The file appears whole or not at all, and an existing one is never
// replaced, not even by a second program writing at the same moment.
FactoryCopy KeepFactoryCopy(const ConfigImage& image);

}  // namespace tolvaren
