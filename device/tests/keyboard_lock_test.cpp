// The keyboard shared between processes: the lock file excludes a second
// open of it and another process (which lets go by dying too), the lock
// folder is only ever a private one, and two links on one simulated keyboard
// state file (two processes' views of one keyboard) see each other's memory,
// wait for each other and hear of each other's changes, not of their own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "device/device_commands.h"
#include "device/device_link.h"
#include "device/keyboard_interfaces.h"
#include "device/keyboard_lock.h"
#include "device/sim/simulated_keyboard.h"
#include "device/tests/shared_keyboard.h"
#include "files/tests/temp_dir.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tolvaren::testing::ProgramView;
using tolvaren::testing::RuntimeFolder;
using tolvaren::testing::TempDir;

// The fields are, in order, a callback told that the wait has grown long, a question asked while
// waiting whether to stop, and a time limit. With the first two empty, a wait ends by getting the
// lock or by running out of time.
ConversationWait GiveUpAfter(std::chrono::milliseconds limit) { return {{}, {}, limit}; }

TEST(KeyboardLockFolder, IsThePrivateFolderOfTheRuntimeFolderAndNoOtherKind) {
  RuntimeFolder runtime;
  const fs::path folder = KeyboardLockFolder();
  ASSERT_EQ(folder, runtime.Path() / "tolvaren");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // One that others may write into is not used: no lock files, no marks.
  ::chmod(folder.c_str(), 0777);
  // The folder still exists and is still ours; its mode alone makes it refused. The lock files
  // then come back empty instead of pointing into a folder that others may write to.
  EXPECT_TRUE(KeyboardLockFolder().empty());
  EXPECT_TRUE(KeyboardLockFilesFor("sim:/some/state").Empty());
  ::chmod(folder.c_str(), 0700);
  // Two keys, two keyboards; one key, one keyboard.
  EXPECT_EQ(KeyboardLockFilesFor("a").lock, KeyboardLockFilesFor("a").lock);
  EXPECT_NE(KeyboardLockFilesFor("a").lock, KeyboardLockFilesFor("b").lock);
  EXPECT_NE(KeyboardLockFilesFor("a").lock, KeyboardLockFilesFor("a").mark);
}

TEST(KeyboardProcessLock, ASecondOpenOfTheFileWaitsUntilTheFirstLetsGo) {
  RuntimeFolder runtime;
  const fs::path file = KeyboardLockFilesFor("key").lock;
  // Both objects live in one process, so the exclusion has to hold between two opens of the file.
  // A lock owned by the process as a whole would let both in.
  KeyboardProcessLock first(file), second(file);
  ASSERT_EQ(first.Take(GiveUpAfter(50ms)), KeyboardProcessLock::Taken::Yes);
  EXPECT_EQ(second.Take(GiveUpAfter(50ms)), KeyboardProcessLock::Taken::GaveUp);
  bool stopAsked = false;
  // No time limit is set, so the question is what ends this wait. The assignment also yields true,
  // which means the first time it is asked is enough.
  EXPECT_EQ(second.Take({{}, [&] { return stopAsked = true; }, {}}), KeyboardProcessLock::Taken::GaveUp);
  EXPECT_TRUE(stopAsked);
  first.Release();
  EXPECT_EQ(second.Take(GiveUpAfter(50ms)), KeyboardProcessLock::Taken::Yes);
  // With the roles swapped, this shows that Release left the first object no claim on the lock.
  EXPECT_EQ(first.Take(GiveUpAfter(50ms)), KeyboardProcessLock::Taken::GaveUp);
}

TEST(KeyboardProcessLock, AnUnusableFileIsUnavailableNotAWait) {
  TempDir dir;
  KeyboardProcessLock lock(dir / "missing-folder" / "x.lock");
  EXPECT_EQ(lock.Take(GiveUpAfter(50ms)), KeyboardProcessLock::Taken::Unavailable);
}

// A child process that takes the lock, says so on a pipe, and holds it until
// its parent writes to the other pipe or kills it.
class LockingChild {
 public:
  explicit LockingChild(const fs::path& file) {
    if (::pipe(taken_) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    // The child must leave through _exit on each path. Returning from here would run the rest of
    // the test a second time, and a plain exit would run the exit handlers copied from the parent.
    if (pid_ == 0) {
      KeyboardProcessLock lock(file);
      const char ok = lock.Take({}) == KeyboardProcessLock::Taken::Yes ? 'y' : 'n';
      if (::write(taken_[1], &ok, 1) != 1) ::_exit(2);
      char byte = 0;
      const ssize_t ignored = ::read(release_[0], &byte, 1);
      static_cast<void>(ignored);
      lock.Release();
      ::_exit(0);
    }
  }
  // A failed assertion can leave the test while the child still holds the lock, so it is killed
  // and reaped here. The check matters: kill with a pid of -1 signals every process the user may
  // signal.
  ~LockingChild() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Blocks until the child has reported, so after a true result the lock is known to be held and
  // the test needs no sleep.
  bool Took() {
    char byte = 0;
    return pid_ > 0 && ::read(taken_[0], &byte, 1) == 1 && byte == 'y';
  }
  // Returns after the child has exited, so the lock is free by then. If the write fails, pid_
  // keeps its value and the destructor still ends the child.
  void Release() {
    const char byte = 'r';
    ASSERT_EQ(::write(release_[1], &byte, 1), 1);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // The number may be reused once the child is reaped, so it is forgotten before the destructor
    // could signal it.
    pid_ = -1;
  }

 private:
  // In each pair, [0] is read and [1] is written. taken_ carries the child's answer to the parent,
  // release_ the parent's word to the child.
  int taken_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
};

TEST(KeyboardProcessLock, AnotherProcessHoldingItKeepsUsOutUntilItLetsGoOrDies) {
  RuntimeFolder runtime;
  const fs::path file = KeyboardLockFilesFor("key").lock;
  KeyboardProcessLock ours(file);
  for (const bool dies : {false, true}) {
    LockingChild child(file);
    ASSERT_TRUE(child.Took());
    EXPECT_EQ(ours.Take(GiveUpAfter(100ms)), KeyboardProcessLock::Taken::GaveUp) << "dies " << dies;
    if (dies) child.Kill();
    else child.Release();
    EXPECT_EQ(ours.Take(GiveUpAfter(1000ms)), KeyboardProcessLock::Taken::Yes) << "dies " << dies;
    // Without this the next round's child would wait with no limit for our lock, and Took would
    // wait for the child.
    ours.Release();
  }
}

TEST(KeyboardProcessLock, AWaiterIsToldOnceAfterASecond) {
  RuntimeFolder runtime;
  const fs::path file = KeyboardLockFilesFor("key").lock;
  KeyboardProcessLock holder(file), waiter(file);
  ASSERT_EQ(holder.Take({}), KeyboardProcessLock::Taken::Yes);
  int said = 0;
  // Taken before the wait begins, so the measured time cannot come out shorter than the waiter's
  // own.
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration saidAfter{};
  EXPECT_EQ(waiter.Take({[&] {
                           ++said;
                           // The 1500 ms limit has to exceed kSayWaitingAfter, or this would not
                           // run before the waiter gives up.
                           saidAfter = std::chrono::steady_clock::now() - start;
                         },
                         {}, 1500ms}),
            KeyboardProcessLock::Taken::GaveUp);
  EXPECT_EQ(said, 1);
  EXPECT_GE(saidAfter, kSayWaitingAfter);
}

TEST(ChangeMark, IsReadBackAsWrittenAndWatchedWhenRewritten) {
  RuntimeFolder runtime;
  const KeyboardLockFiles files = KeyboardLockFilesFor("key");
  EXPECT_EQ(ReadChangeMark(files.mark).counter, 0u) << "no mark yet";
  std::atomic<int> seen{0};
  // Started before the mark is written, so that the write falls within the watch. The watch covers
  // the whole folder, hence the comparison by name.
  auto watch = ChangeMarkWatch::Start(KeyboardLockFolder(), [&](const std::string& name) {
    if (name == files.mark.filename().string()) ++seen;
  });
  ASSERT_NE(watch, nullptr);
  ASSERT_TRUE(WriteChangeMark(files.mark, {41, 1234}));
  const ChangeMark mark = ReadChangeMark(files.mark);
  EXPECT_EQ(mark.counter, 41u);
  EXPECT_EQ(mark.pid, 1234);
  // Polls for up to a second (200 times 5 ms). One write may be reported more than once, so the
  // check below asks for at least one.
  for (int i = 0; i < 200 && seen.load() == 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_GE(seen.load(), 1);
}

// A page of one repeated byte shows by its content which write it came from.
KeyMapPage PageOf(std::uint8_t fill) {
  KeyMapPage page{};
  page.fill(fill);
  return page;
}

TEST(SharedSimulatedKeyboard, EachConversationStartsFromWhatTheOtherProgramLeft) {
  RuntimeFolder runtime;
  TempDir dir;
  const fs::path state = dir / "keyboard.state";
  ProgramView first(state), second(state);
  {
    std::unique_lock conversation(first.link.Conversation());
    ASSERT_TRUE(first.link.Conversation().Granted());
    ASSERT_EQ(first.commands.WriteKeyMap(PageOf(0x11), 1), result::Success);
  }
  {
    std::unique_lock conversation(second.link.Conversation());
    KeyMapPage read{};
    ASSERT_EQ(second.commands.ReadKeyMap(read, 1), result::Success);
    EXPECT_EQ(read, PageOf(0x11)) << "the second program did not see the first one's write";
    ASSERT_EQ(second.commands.WriteKeyMap(PageOf(0x22), 1), result::Success);
  }
  // The first program last wrote 0x11 itself. Reading 0x11 here would mean it answered from its
  // own old copy; 0x22 shows that it took up the second one's write.
  std::unique_lock conversation(first.link.Conversation());
  KeyMapPage read{};
  ASSERT_EQ(first.commands.ReadKeyMap(read, 1), result::Success);
  EXPECT_EQ(read, PageOf(0x22)) << "the first program kept its own memory";
}

TEST(SharedSimulatedKeyboard, AConversationKeptWaitingTooLongSendsNothing) {
  RuntimeFolder runtime;
  TempDir dir;
  const fs::path state = dir / "keyboard.state";
  ProgramView holder(state), waiter(state);
  std::unique_lock held(holder.link.Conversation());
  // The two counts are added up so that a packet sent through either view would show.
  const std::size_t before = waiter.keyboard->PacketCount() + holder.keyboard->PacketCount();
  waiter.link.Conversation().LockWaiting(GiveUpAfter(100ms));
  {
    // LockWaiting leaves the conversation locked on this side even when it gave up, so the lock is
    // adopted and must still be unlocked. Granted tells whether commands may go out.
    std::unique_lock conversation(waiter.link.Conversation(), std::adopt_lock);
    EXPECT_FALSE(waiter.link.Conversation().Granted());
    DeviceInfoBlock info{};
    EXPECT_EQ(waiter.commands.ReadDeviceInfo(info), result::NoReply);
    EXPECT_EQ(waiter.keyboard->PacketCount() + holder.keyboard->PacketCount(), before) << "something went out";
  }
  held.unlock();
  // The refusal belonged to that one conversation; the same link works again once the holder has
  // let go.
  std::unique_lock conversation(waiter.link.Conversation());
  EXPECT_TRUE(waiter.link.Conversation().Granted());
  DeviceInfoBlock info{};
  EXPECT_EQ(waiter.commands.ReadDeviceInfo(info), result::Success);
}

TEST(SharedSimulatedKeyboard, AProgramHearsOfTheOthersChangesAndNotOfItsOwnOrOfReads) {
  RuntimeFolder runtime;
  TempDir dir;
  const fs::path state = dir / "keyboard.state";
  ProgramView watcher(state), other(state);
  std::atomic<int> heard{0};
  watcher.link.WatchOtherPrograms([&] { ++heard; });
  const auto converse = [](ProgramView& view, bool write) {
    std::unique_lock conversation(view.link.Conversation());
    if (write) return view.commands.WriteKeyMap(PageOf(0x33), 0);
    DeviceInfoBlock info{};
    return view.commands.ReadDeviceInfo(info);
  };
  // Waits up to a second for the expected count, then 100 ms more to catch a surplus report. With
  // 0 expected the loop ends at once and just the 100 ms remain.
  const auto settle = [&](int expected) {
    for (int i = 0; i < 200 && heard.load() < expected; ++i) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(100ms);  // and nothing more comes
  };
  ASSERT_EQ(converse(watcher, false), result::Success);  // the watcher learns its keyboard
  ASSERT_EQ(converse(watcher, true), result::Success);
  settle(0);
  EXPECT_EQ(heard.load(), 0) << "its own change was reported";
  ASSERT_EQ(converse(other, false), result::Success);
  settle(0);
  EXPECT_EQ(heard.load(), 0) << "another's read was reported";
  ASSERT_EQ(converse(other, true), result::Success);
  settle(1);
  EXPECT_EQ(heard.load(), 1) << "another's change was not reported once";
  // Unwatched, a change is still noticed by the next conversation.
  watcher.link.StopWatchingOtherPrograms();
  ASSERT_EQ(converse(other, true), result::Success);
  EXPECT_EQ(heard.load(), 1);
  ASSERT_EQ(converse(watcher, false), result::Success);
  // There is no settling here: the report must have come by the time the watcher's conversation,
  // itself a mere read, has returned. The count goes from 1 to 2.
  EXPECT_EQ(heard.load(), 2) << "the conversation did not notice the change made meanwhile";
}

}  // namespace
}  // namespace tolvaren
