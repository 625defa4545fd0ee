#include "profiles/factory_copy.h"

#include <new>
#include <random>
#include <string>
#include <system_error>

#include "files/paths.h"
#include "profiles/profile_file.h"

namespace tolvaren {
namespace fs = std::filesystem;

namespace {

constexpr char kFactoryCopyName[] = "Factory copy.fwc";

// A name beside the factory copy that nothing else uses.
fs::path ScratchPath() {
  std::random_device random;
  return UserDataFolder() / (".factory-copy-" + std::to_string(random()) + ".tmp");
}

}  // namespace

fs::path FactoryCopyPath() { return UserDataFolder() / kFactoryCopyName; }

fs::path RestoreStartFolder() { return UserDataFolder(); }

FactoryCopy KeepFactoryCopy(const ConfigImage& image) {
  const fs::path target = FactoryCopyPath();
  std::error_code error;
  // Something under the name, even a link that leads nowhere or in a loop, is kept as it is.
  if (fs::exists(fs::symlink_status(target, error))) return FactoryCopy::AlreadyKept;
  if (!EnsureUserDataFolder()) return FactoryCopy::Failed;
  const fs::path scratch = ScratchPath();
  try {
    ConfigImage copy = image;  // serialising points text records at their texts
    if (!WriteFileReplacing(scratch, SerializeProfile(copy))) return FactoryCopy::Failed;
  } catch (const std::bad_alloc&) {
    return FactoryCopy::Failed;
  }
  // A hard link is made only where no file of that name exists: the complete
  // file appears under its name at once, and never over another.
  fs::create_hard_link(scratch, target, error);
  FactoryCopy result = FactoryCopy::Written;
  if (error) {
    std::error_code ignored;
    if (error == std::errc::file_exists || fs::exists(fs::symlink_status(target, ignored))) {
      result = FactoryCopy::AlreadyKept;
    } else {
      // A file system without hard links: a rename, which could only replace
      // a copy made in the instant since the check above.
      fs::rename(scratch, target, error);
      result = error ? FactoryCopy::Failed : FactoryCopy::Written;
    }
  }
  std::error_code ignored;
  fs::remove(scratch, ignored);
  return result;
}

}  // namespace tolvaren
