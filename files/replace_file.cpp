/*
 * Replaces a file by writing a temporary one and renaming it over the target. ReplaceFileContents
 * resolves links first, so the temporary file lies beside the real file and the link itself
 * survives. Failures after the temporary file has been opened remove it again.
 */
#include "files/replace_file.h"

#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace tolvaren {
namespace fs = std::filesystem;

namespace {

fs::path TemporaryBeside(const fs::path& target) {
  // The same folder as the target, because a rename cannot cross file systems. A bare file name
  // has no parent and means the current folder.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::random_device random;
  std::error_code error;
  fs::path temporary;
  do {
    std::ostringstream name;
    name << '.' << target.filename().string() << ".tmp-" << std::hex << random() << random();
    temporary = folder / name.str();
  } while (fs::exists(fs::symlink_status(temporary, error)));
  return temporary;
}

}  // namespace

std::optional<fs::path> ReplaceableTarget(const fs::path& path) {
  std::error_code error;
  fs::path target = path;
  // Followed link by link, so that a link to a file not there yet leads to
  // where that file will be.
  for (int hops = 0; fs::is_symlink(fs::symlink_status(target, error)); ++hops) {
    // Forty links are followed; a forty-first gives up.
    if (hops == 40) return std::nullopt;  // a loop
    const fs::path next = fs::read_symlink(target, error);
    if (error) return std::nullopt;
    // A relative link counts from the folder the link is in, not from the current folder.
    target = next.is_absolute() ? next : (target.parent_path() / next).lexically_normal();
  }
  const fs::file_status status = fs::status(target, error);
  if (fs::exists(status) && !fs::is_regular_file(status)) return std::nullopt;
  return target;
}

ReplaceOutcome ReplaceFileContents(const fs::path& path, std::string_view bytes) {
  const std::optional<fs::path> target = ReplaceableTarget(path);
  if (!target) return ReplaceOutcome::NotAPlainFile;
  std::error_code error;
  const fs::path temporary = TemporaryBeside(*target);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return ReplaceOutcome::Failed;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Tested after close, since buffered bytes may fail to reach the disk only then.
    if (!out) {
      fs::remove(temporary, error);
      return ReplaceOutcome::Failed;
    }
  }
  // A target that does not exist yet has no permissions to carry over.
  if (const fs::file_status old = fs::status(*target, error); fs::is_regular_file(old))
    fs::permissions(temporary, old.permissions(), error);
  // Checked again at the last moment: what was a file may have been replaced meanwhile.
  if (!ReplaceableTarget(path)) {
    fs::remove(temporary, error);
    return ReplaceOutcome::NotAPlainFile;
  }
  fs::rename(temporary, *target, error);
  if (error) {
    fs::remove(temporary, error);
    return ReplaceOutcome::Failed;
  }
  return ReplaceOutcome::Written;
}

}  // namespace tolvaren
