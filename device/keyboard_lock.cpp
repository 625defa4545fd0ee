/*
 * Keeps processes that talk to one keyboard apart with flock, and spreads word of a change through
 * a small text file that inotify reports on. A key is hashed into a base name shared by the lock
 * and the mark, both in one private folder. When that folder is refused, the paths come back
 * empty, and an empty path makes Take return Unavailable. The watch runs a thread of its own that
 * sleeps in poll until a mark is rewritten or its eventfd is written.
 */
#include "device/keyboard_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "files/replace_file.h"
#include "files/safe_read.h"

namespace tolvaren {
namespace fs = std::filesystem;

namespace {

// A folder this user made and nobody else may write into.
bool IsOwnPrivateFolder(const fs::path& folder) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link at this path fails the directory test. The
  // mask refuses any group or other bit: 0700 passes, 0750 leaves 0050 and fails.
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 0077) == 0;
}

std::string HashName(std::string_view key) {
  // FNV-1a: a stable file name for a key of any length.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : key) {
    // Without the cast, a byte above 0x7f could be sign-extended where char is signed and flip the
    // hash's upper bits too.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("keyboard-") + digits;
}

}  // namespace

fs::path KeyboardLockFolder() {
  fs::path folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') folder = fs::path(runtime) / "tolvaren";
  else folder = fs::path("/tmp") / ("tolvaren-" + std::to_string(::geteuid()));
  // An existing folder is no error here, since the ownership and mode check below decides on it
  // either way.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsOwnPrivateFolder(folder) ? folder : fs::path();
}

KeyboardLockFiles KeyboardLockFilesFor(std::string_view key) {
  const fs::path folder = KeyboardLockFolder();
  if (folder.empty() || key.empty()) return {};
  const std::string name = HashName(key);
  return {folder / (name + ".lock"), folder / (name + ".changed")};
}

ChangeMark ReadChangeMark(const fs::path& mark) {
  const FileBytes read = ReadRegularFile(mark, 64);
  ChangeMark value;
  if (!read.Ok()) return value;
  unsigned long long counter = 0;
  long pid = 0;
  // Parsed into locals so that a partial text leaves zeros: "7 4121" gives both values, "7" alone
  // matches one and is dropped.
  if (std::sscanf(read.bytes.c_str(), "%llu %ld", &counter, &pid) != 2) return value;
  value.counter = counter;
  value.pid = static_cast<pid_t>(pid);
  return value;
}

bool WriteChangeMark(const fs::path& mark, ChangeMark value) {
  const std::string text = std::to_string(value.counter) + ' ' + std::to_string(value.pid) + '\n';
  return ReplaceFileContents(mark, text) == ReplaceOutcome::Written;
}

KeyboardProcessLock::KeyboardProcessLock(fs::path file) : file_(std::move(file)) {
  // O_CLOEXEC matters because a flock belongs to the open file description: a program started with
  // a copy of the descriptor would keep the lock held.
  if (!file_.empty()) fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

KeyboardProcessLock::~KeyboardProcessLock() {
  if (fd_ >= 0) ::close(fd_);  // lets go of the lock too
}

KeyboardProcessLock::Taken KeyboardProcessLock::Take(const ConversationWait& wait) {
  // Takes are not counted: a second one while held succeeds at once, and a single Release lets go.
  if (held_) return Taken::Yes;
  if (fd_ < 0) return Taken::Unavailable;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  bool said = false;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return Taken::Yes;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return Taken::Unavailable;
    const auto waited = Clock::now() - start;
    // Checked after a try, so even a very short limit gets one attempt at the lock.
    if (wait.giveUpAfter.count() > 0 && waited >= wait.giveUpAfter) return Taken::GaveUp;
    if (wait.stop && wait.stop()) return Taken::GaveUp;
    if (!said && waited >= kSayWaitingAfter) {
      said = true;
      if (wait.waitingSaid) wait.waitingSaid();
    }
    // Short tries at first, since most conversations are short.
    std::this_thread::sleep_for(pause);
    // Pauses run 1, 2, 4, 8, then 16 ms, which bounds how long a stop request goes unasked.
    pause = std::min(pause * 2, std::chrono::milliseconds(16));
  }
}

void KeyboardProcessLock::Release() {
  if (!held_) return;
  ::flock(fd_, LOCK_UN);
  held_ = false;
}

struct ChangeMarkWatch::State {
  int inotify = -1;
  int wake = -1;
  std::function<void(const std::string&)> rewritten;
  std::thread thread;

  // The thread must be joined before the descriptors close, because Run still polls them. The
  // callback must therefore not destroy the watch, as the thread would be joining itself.
  ~State() {
    if (thread.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
      thread.join();
    }
    if (inotify >= 0) ::close(inotify);
    if (wake >= 0) ::close(wake);
  }

  void Run() {
    alignas(inotify_event) char buffer[4096];
    pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      const ssize_t n = ::read(inotify, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return;
      }
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) {
          const std::string name(event->name);
          // The suffix also filters out lock files, whose closing after a read-write open raises
          // IN_CLOSE_WRITE as well.
          if (name.size() > 8 && name.ends_with(".changed")) rewritten(name);
        }
        // Records vary in length, as len counts the name's null padding: a 16-byte header with len
        // 48 steps 64 bytes.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
};

ChangeMarkWatch::ChangeMarkWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChangeMarkWatch::~ChangeMarkWatch() = default;

std::unique_ptr<ChangeMarkWatch> ChangeMarkWatch::Start(const fs::path& folder,
                                                        std::function<void(const std::string&)> rewritten) {
  if (folder.empty()) return nullptr;
  auto state = std::make_unique<State>();
  state->rewritten = std::move(rewritten);
  state->inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  state->wake = ::eventfd(0, EFD_CLOEXEC);
  // A mark is replaced by a rename onto it.
  if (state->inotify < 0 || state->wake < 0 ||
      ::inotify_add_watch(state->inotify, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
    return nullptr;
  // The State stays at its heap address when the unique_ptr moves, so the thread's pointer holds
  // until the destructor has joined it.
  State* running = state.get();
  state->thread = std::thread([running] { running->Run(); });
  return std::unique_ptr<ChangeMarkWatch>(new ChangeMarkWatch(std::move(state)));
}

}  // namespace tolvaren
