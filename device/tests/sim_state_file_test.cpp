// The simulated keyboard's state file: what is not a file is refused at
// once with the keyboard left at its defaults, and two processes saving the
// same state file at once never mix or lose a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "device/sim/simulated_keyboard.h"
#include "files/replace_file.h"
#include "files/safe_read.h"
#include "files/tests/hostile_files.h"
#include "files/tests/temp_dir.h"

namespace tolvaren::sim {
namespace {

namespace fs = std::filesystem;
using tolvaren::testing::FinishesWithin;
using tolvaren::testing::HostileFile;
using tolvaren::testing::HostileFileName;
using tolvaren::testing::kReadDeadline;
using tolvaren::testing::MakeHostileFile;
using tolvaren::testing::ReadBytes;
using tolvaren::testing::TempDir;

// Fills the file with the image of a keyboard whose colours were changed, so a reader that wrongly
// loaded it would show a StateImage() unlike that of a new keyboard.
void CheckRefused(HostileFile kind) {
  TempDir dir;
  const fs::path path = dir / "keyboard.state";
  SimulatedKeyboard changed;
  changed.SetArea(MemoryArea::KeyColors, std::vector<std::uint8_t>(64, 0x42));
  const std::vector<std::uint8_t> image = changed.StateImage();
  MakeHostileFile(kind, path, std::string(image.begin(), image.end()), kProfileFileSizeLimit);
  // The lambda copies both shared pointers and the path, so it does not depend on this function's
  // frame if the read is still blocked when the deadline check returns.
  auto keyboard = std::make_shared<SimulatedKeyboard>();
  // Starts as true, so the check below passes only when UseStateFile() really returned false.
  auto used = std::make_shared<bool>(true);
  ASSERT_TRUE(FinishesWithin(kReadDeadline, [=] { *used = keyboard->UseStateFile(path.string()); }))
      << HostileFileName(kind) << " kept the state file's reader waiting";
  EXPECT_FALSE(*used) << HostileFileName(kind);
  EXPECT_EQ(keyboard->StateImage(), SimulatedKeyboard().StateImage()) << "a refused state file was loaded";
}

class HostileStateFile : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileStateFile, IsRefusedAtOnceAndTheKeyboardKeepsItsDefaults) { CheckRefused(GetParam()); }

INSTANTIATE_TEST_SUITE_P(AnyUser, HostileStateFile, ::testing::ValuesIn(tolvaren::testing::kHostileFilesForAnyUser),
                         tolvaren::testing::HostileFileTestName);

TEST(HostileStateFileUnprivileged, AnUnreadableStateFileIsRefused) {
  // Permission bits do not keep root from reading a file, so the case needs a process without that
  // privilege.
  TOLVAREN_CONTINUE_UNPRIVILEGED();
  CheckRefused(HostileFile::Unreadable);
}

TEST(SimulatedKeyboardStateFile, TwoSaversAtOnceLeaveOneWholeImageAndNoTemporary) {
  TempDir dir;
  const std::string path = (dir / "keyboard.state").string();
  SimulatedKeyboard first;
  SimulatedKeyboard second;
  ASSERT_TRUE(first.UseStateFile(path));  // no file yet: both start from the defaults
  ASSERT_TRUE(second.UseStateFile(path));
  // Each keyboard fills the same area with its own byte, so a file holding pieces of both saves
  // would match neither image.
  first.SetArea(MemoryArea::KeyMaps, std::vector<std::uint8_t>(4096, 0x11));
  second.SetArea(MemoryArea::KeyMaps, std::vector<std::uint8_t>(4096, 0x22));
  const std::vector<std::uint8_t> firstImage = first.StateImage();
  const std::vector<std::uint8_t> secondImage = second.StateImage();
  ASSERT_NE(firstImage, secondImage);

  // Atomic because both threads count their failures in it.
  std::atomic<int> failedSaves{0};
  const auto saveOften = [&](SimulatedKeyboard& keyboard) {
    // Each thread saves its own keyboard 200 times, so what the two compete for is the file, and
    // 400 saves give overlaps many chances.
    for (int i = 0; i < 200; ++i)
      if (!keyboard.SaveStateFile()) ++failedSaves;
  };
  std::thread a(saveOften, std::ref(first));
  std::thread b(saveOften, std::ref(second));
  a.join();
  b.join();

  EXPECT_EQ(failedSaves, 0);
  EXPECT_FALSE(first.StateSaveFailed());
  EXPECT_FALSE(second.StateSaveFailed());
  // Read after both joins. Which save came last is left open, so either whole image is accepted.
  const std::string saved = ReadBytes(path);
  const std::vector<std::uint8_t> savedImage(saved.begin(), saved.end());
  EXPECT_TRUE(savedImage == firstImage || savedImage == secondImage) << "the saves were mixed";
  // The one entry allowed is keyboard.state itself; a single leftover would make the count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1)
      << "a temporary was left behind";
}

}  // namespace
}  // namespace tolvaren::sim
