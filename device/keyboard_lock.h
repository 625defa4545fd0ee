#pragma once
// The keyboard shared between the program's processes: a lock file per
// keyboard that keeps their conversations apart (flock, so that a process
// that dies lets go of it), and beside it a change mark, rewritten whole by
// the process that changed the keyboard, that the others watch to learn of it.
//
// The files live in a folder of this user's: $XDG_RUNTIME_DIR/tolvaren, or
// /tmp/tolvaren-<uid> when that is unset. A folder that is not this user's
// alone is not used: conversations are then kept apart only in the process.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tolvaren {

// The folder of the lock files, created when missing; empty when it cannot be
// made or is not this user's alone.
std::filesystem::path KeyboardLockFolder();

// The lock file and change mark of the keyboard a key names (a state file's
// canonical path, a USB device's sysfs path); empty without a lock folder.
struct KeyboardLockFiles {
  std::filesystem::path lock;
  std::filesystem::path mark;
  bool Empty() const { return lock.empty(); }
};
KeyboardLockFiles KeyboardLockFilesFor(std::string_view key);

// How a conversation waits for the keyboard held by another process.
struct ConversationWait {
  // Called once, on the waiting thread, when the keyboard was not free within kSayWaitingAfter.
  std::function<void()> waitingSaid;
  // Asked between tries: true ends the wait (GaveUp).
  std::function<bool()> stop;
  // Zero: no limit but stop.
  std::chrono::milliseconds giveUpAfter{0};
};
inline constexpr std::chrono::milliseconds kSayWaitingAfter{1000};
inline constexpr std::chrono::milliseconds kGiveUpWaitingAfter{10000};

// The last change made to a keyboard: counted up by each process that
// changes it, with that process's id. counter 0: none known.
struct ChangeMark {
  std::uint64_t counter = 0;
  pid_t pid = 0;
};
// Reads the mark; zeros when there is none or it is unreadable.
ChangeMark ReadChangeMark(const std::filesystem::path& mark);
// Replaces the mark whole (no reader sees half of it); false when it could not be written.
bool WriteChangeMark(const std::filesystem::path& mark, ChangeMark value);

// One open lock file; one holder at a time across every process and every
// open of it (two objects on one file exclude each other too). Used by one
// thread at a time.
class KeyboardProcessLock {
 public:
  enum class Taken {
    Yes,
    GaveUp,       // another holder kept it past the wait's limit, or stop came
    Unavailable,  // the file cannot be opened or locked here: go on unlocked
  };
  explicit KeyboardProcessLock(std::filesystem::path file);
  ~KeyboardProcessLock();
  KeyboardProcessLock(const KeyboardProcessLock&) = delete;
  KeyboardProcessLock& operator=(const KeyboardProcessLock&) = delete;

  const std::filesystem::path& File() const { return file_; }
  Taken Take(const ConversationWait& wait);
  void Release();
  bool Held() const { return held_; }

 private:
  std::filesystem::path file_;
  int fd_ = -1;
  bool held_ = false;
};

// Calls back, on a thread of its own, each time a change mark in the lock
// folder is rewritten (inotify on the folder). Stops when destroyed.
class ChangeMarkWatch {
 public:
  // Null when the folder cannot be watched.
  static std::unique_ptr<ChangeMarkWatch> Start(const std::filesystem::path& folder,
                                                std::function<void(const std::string& markName)> rewritten);
  ~ChangeMarkWatch();
  ChangeMarkWatch(const ChangeMarkWatch&) = delete;
  ChangeMarkWatch& operator=(const ChangeMarkWatch&) = delete;

 private:
  struct State;
  explicit ChangeMarkWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tolvaren
