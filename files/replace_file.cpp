#include "files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

namespace tolvaren {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTemporaryMark = ".tolvaren-tmp-";
constexpr std::size_t kTemporaryDigits = 16;
// A temporary this old belongs to a save that was cut off: no save takes a minute.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(1);

fs::path FolderOf(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

bool IsTemporaryName(std::string_view name) {
  const std::size_t mark = name.rfind(kTemporaryMark);
  if (name.size() < 2 || name.front() != '.' || mark == std::string_view::npos || mark < 1) return false;
  const std::string_view digits = name.substr(mark + kTemporaryMark.size());
  return digits.size() == kTemporaryDigits &&
         digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Temporaries of earlier saves that were killed before they could clean up.
// Only this user's own regular files of that name pattern, and only old ones:
// a young one may belong to a save still under way in another process.
void RemoveStaleTemporaries(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  const auto now = std::chrono::system_clock::now();
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!IsTemporaryName(name)) continue;
    struct stat status {};
    if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
      continue;
    const auto modified = std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec);
    if (now - modified > kStaleTemporaryAge) ::unlink(entry.path().c_str());
  }
}

// Once per folder and process: a save cut off in this process has cleaned up
// after itself, so only earlier runs can have left anything.
void RemoveStaleTemporariesOnce(const fs::path& folder) {
  static std::mutex mutex;
  static std::set<fs::path> swept;
  std::error_code error;
  const fs::path key = fs::weakly_canonical(fs::absolute(folder, error), error);
  {
    const std::lock_guard lock(mutex);
    if (!swept.insert(key).second) return;
  }
  RemoveStaleTemporaries(folder);
}

std::string RandomDigits() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string digits;
  while (digits.size() < kTemporaryDigits) {
    for (unsigned value = random(), n = 0; n < 8 && digits.size() < kTemporaryDigits; ++n, value >>= 4)
      digits += kHex[value & 0xF];
  }
  return digits;
}

// A fresh file beside target, opened for writing; created with the mode a new
// file gets (the umask applies), so that a file that did not exist gets the
// permissions any new file of the user's would.
struct Temporary {
  fs::path path;
  int fd = -1;
};

Temporary CreateTemporaryBeside(const fs::path& target) {
  const fs::path folder = FolderOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    Temporary temporary;
    temporary.path = folder / ("." + target.filename().string() + std::string(kTemporaryMark) + RandomDigits());
    temporary.fd = ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (temporary.fd >= 0) return temporary;
    if (errno != EEXIST) break;
  }
  return {};
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The rename itself is only lasting once the folder's entry is on disk.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool IsReplacementTemporaryName(std::string_view fileName) { return IsTemporaryName(fileName); }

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
  struct stat old {};
  const bool existed = ::stat(target->c_str(), &old) == 0;
  // The folder may let the user rename over a file they may not write: that
  // file stays as it is.
  if (existed && ::access(target->c_str(), W_OK) != 0) return ReplaceOutcome::NotWritable;

  RemoveStaleTemporariesOnce(FolderOf(*target));
  Temporary temporary = CreateTemporaryBeside(*target);
  if (temporary.fd < 0) return ReplaceOutcome::Failed;
  const auto discard = [&] {
    if (temporary.fd >= 0) ::close(temporary.fd);
    ::unlink(temporary.path.c_str());
  };
  // On disk before the rename, or a power cut can leave the name on an empty file.
  if (!WriteAll(temporary.fd, bytes) || (existed && ::fchmod(temporary.fd, old.st_mode & 07777) != 0) ||
      ::fsync(temporary.fd) != 0) {
    discard();
    return ReplaceOutcome::Failed;
  }
  const int closed = ::close(temporary.fd);
  temporary.fd = -1;
  if (closed != 0) {
    discard();
    return ReplaceOutcome::Failed;
  }
  // Checked again at the last moment: what was a file may have been replaced meanwhile.
  if (!ReplaceableTarget(path)) {
    discard();
    return ReplaceOutcome::NotAPlainFile;
  }
  if (std::rename(temporary.path.c_str(), target->c_str()) != 0) {
    discard();
    return ReplaceOutcome::Failed;
  }
  SyncFolder(FolderOf(*target));
  return ReplaceOutcome::Written;
}

}  // namespace tolvaren
