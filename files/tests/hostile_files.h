// Things that are not the file a reader expects, put where it expects one:
// a FIFO (which blocks a plain open for good), a folder, a loop of symbolic
// links, a file over the size limit (sparse, so it costs no disk) and a file
// this user may not read. Also running a piece of a test with a deadline, and
// running a test again as an unprivileged user when it runs as root (for
// whom every file is readable).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tolvaren::testing {

enum class HostileFile { Fifo, Folder, SymlinkLoop, Oversized, Unreadable };

inline const char* HostileFileName(HostileFile kind) {
  switch (kind) {
    case HostileFile::Fifo: return "a FIFO";
    case HostileFile::Folder: return "a folder";
    case HostileFile::SymlinkLoop: return "a loop of symbolic links";
    case HostileFile::Oversized: return "a file over the size limit";
    case HostileFile::Unreadable: return "an unreadable file";
  }
  return "?";
}

// Test names of parameterised tests over the kinds.
inline std::string HostileFileTestName(const ::testing::TestParamInfo<HostileFile>& param) {
  switch (param.param) {
    case HostileFile::Fifo: return "Fifo";
    case HostileFile::Folder: return "Folder";
    case HostileFile::SymlinkLoop: return "SymlinkLoop";
    case HostileFile::Oversized: return "Oversized";
    case HostileFile::Unreadable: return "Unreadable";
  }
  return "Unknown";
}

// The kinds every user can make unusable; Unreadable needs a user that is not root.
inline constexpr HostileFile kHostileFilesForAnyUser[] = {HostileFile::Fifo, HostileFile::Folder,
                                                          HostileFile::SymlinkLoop, HostileFile::Oversized};

// Puts a hostile file at path (nothing may be there yet). validBytes are the
// contents of the files that have contents: the oversized file starts with
// them and is then stretched to sizeLimit + 1, the unreadable one holds them.
inline void MakeHostileFile(HostileFile kind, const std::filesystem::path& path, const std::string& validBytes,
                            std::uintmax_t sizeLimit) {
  namespace fs = std::filesystem;
  switch (kind) {
    case HostileFile::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; break;
    case HostileFile::Folder: fs::create_directory(path); break;
    case HostileFile::SymlinkLoop: {
      const fs::path other = path.string() + ".loop";
      fs::create_symlink(other.filename(), path);
      fs::create_symlink(path.filename(), other);
      break;
    }
    case HostileFile::Oversized:
      std::ofstream(path, std::ios::binary) << validBytes;
      fs::resize_file(path, sizeLimit + 1);
      break;
    case HostileFile::Unreadable:
      std::ofstream(path, std::ios::binary) << validBytes;
      fs::permissions(path, fs::perms::none);
      break;
  }
}

// Runs work on a thread of its own and waits at most timeout for it: false
// when it did not end in time (a read stuck on a FIFO). The stuck thread is
// left behind so that the test can fail instead of hanging; the process
// ends with the test run.
inline bool FinishesWithin(std::chrono::milliseconds timeout, std::function<void()> work) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([work = std::move(work), done] {
    work();
    done->set_value();
  }).detach();
  return finished.wait_for(timeout) == std::future_status::ready;
}

inline constexpr std::chrono::milliseconds kReadDeadline{5000};

enum class Unprivileged { Here, RanElsewhere, Unavailable };

// As root: runs the current test again in a child as user nobody and checks
// that it passed (RanElsewhere), or Unavailable when setpriv cannot be found.
// As any other user: Here, the test goes on in this process.
inline Unprivileged RerunUnprivileged() {
  if (::geteuid() != 0) return Unprivileged::Here;
  const char* setpriv = nullptr;
  for (const char* candidate : {"/usr/bin/setpriv", "/bin/setpriv"})
    if (::access(candidate, X_OK) == 0) setpriv = candidate;
  if (setpriv == nullptr) return Unprivileged::Unavailable;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::string self(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) return Unprivileged::Unavailable;
  self.resize(static_cast<std::size_t>(length));
  const pid_t child = ::fork();
  if (child == 0) {
    // Nobody may write the current folder: the child works in the temporary folder.
    if (::chdir("/tmp") != 0) ::_exit(126);
    ::execl(setpriv, setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups", self.c_str(), filter.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the test run as nobody failed (status " << status << "); its output is above";
  return Unprivileged::RanElsewhere;
}

}  // namespace tolvaren::testing

// Goes on with the test as a user that is not root (see RerunUnprivileged).
#define TOLVAREN_CONTINUE_UNPRIVILEGED()                                                       \
  switch (::tolvaren::testing::RerunUnprivileged()) {                                          \
    case ::tolvaren::testing::Unprivileged::Here: break;                                       \
    case ::tolvaren::testing::Unprivileged::Unavailable:                                       \
      GTEST_SKIP() << "setpriv is not available to run this as a user that is not root";        \
    case ::tolvaren::testing::Unprivileged::RanElsewhere: return;                              \
  }
