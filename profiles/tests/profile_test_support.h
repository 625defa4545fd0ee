// Fakes of the ports the profile operations call, and helpers to build
// profile file bytes by hand.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/config_image.h"
#include "config/workspace.h"
#include "files/message_port.h"
#include "files/tests/temp_dir.h"
#include "profiles/config_staging.h"
#include "profiles/profile_file.h"

namespace tolvaren::testing {

using Bytes = std::vector<std::uint8_t>;

// Keeps its own strings, so a test can look at them after the caller's views are gone. The two
// lists do not run in step: ShowText("A") followed by ShowFormattedText("B", "x") gives two keys
// but one argument.
class RecordingMessages : public MessagePort {
 public:
  void ShowText(std::string_view textKey) override { shown.emplace_back(textKey); }
  void ShowFormattedText(std::string_view textKey, std::string_view argument) override {
    shown.emplace_back(textKey);
    arguments.emplace_back(argument);
  }
  std::vector<std::string> shown;
  std::vector<std::string> arguments;
};

// Whether another thread could take WorkingLock right now.
inline bool WorkingLockIsFree(Workspace& workspace) {
  // std::launch::async forces a second thread. The thread that asks may hold the lock itself, and
  // its own answer would not tell whether others are kept out.
  return std::async(std::launch::async, [&workspace] { return workspace.WorkingLockAvailable(); }).get();
}

class FakeWindow : public KeyPicturePort {
 public:
  explicit FakeWindow(Workspace& workspace) : workspace_(workspace) {}
  void RedrawKeyPicture() override {
    ++redraws;
    // One redraw without the lock is enough to set this for good; later redraws that hold it do
    // not clear it.
    redrawnUnlocked = redrawnUnlocked || WorkingLockIsFree(workspace_);
  }
  int redraws = 0;
  bool redrawnUnlocked = false;

 private:
  Workspace& workspace_;
};

// Both dialogs give the same answer; leave chosen empty to play a user who picks no file.
class FakeDialogs : public ProfileFileDialogPort {
 public:
  std::optional<std::filesystem::path> ChooseBackupFile() override { return chosen; }
  std::optional<std::filesystem::path> ChooseRestoreFile() override { return chosen; }
  std::optional<std::filesystem::path> chosen;
};

inline Bytes ReadAll(const std::filesystem::path& path) {
  const std::string s = ReadBytes(path);
  return Bytes(s.begin(), s.end());
}
inline void WriteAll(const std::filesystem::path& path, const Bytes& bytes) {
  WriteBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Low byte first: 0x1234 is stored as 34 12. The vector must already reach past at + 1, as nothing
// here grows it.
inline void Put16(Bytes& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
inline void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}
inline std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
  // The top byte is widened before the shift, since a value of 0x80 or more would reach the sign
  // bit of an int.
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Sets the checksum a header's other bytes call for.
inline void FixChecksum(Bytes& bytes) {
  // Only the low 8 bits of the sum are kept: 0x1FF is stored as 0xFF. Call this after the last
  // change to the first 31 bytes.
  unsigned sum = 0;
  for (std::size_t i = 0; i < 31; ++i) sum += bytes[i];
  bytes[31] = static_cast<std::uint8_t>(sum);
}

// Records are 16 bytes apart, so record 3 starts 48 bytes after the first.
inline std::size_t RecordAt(int record) { return kKeyRecordsOffset + 16 * static_cast<std::size_t>(record); }

// Gives record k a type and a value in the file bytes.
inline void SetRecord(Bytes& bytes, int record, KeyActionType type, std::uint32_t value) {
  // The type takes bytes 0 and 1 of the record and the value bytes 4 to 7; the two between keep
  // what they held.
  Put16(bytes, RecordAt(record), static_cast<std::uint16_t>(type));
  Put32(bytes, RecordAt(record) + 4, value);
}

// Keeps writes to files below limitBytes while it lives, like a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limitBytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Ignored before the limit is set: by default the signal ends the process, while ignored it
    // lets the write fail with an error the code under test can handle.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit goes down. The hard one stays, so the destructor may raise the soft
    // limit again.
    limit.rlim_cur = limitBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  // A copy would put the limit and the handler back a second time, possibly while the first object
  // still needs them.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
};

}  // namespace tolvaren::testing
