// The simulated keyboard's own promises: its memory and defaults, its state
// file, and that it is safe to use from several threads.
#include "device/sim/simulated_keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "device/sim/default_matrix.h"
#include "device/tests/sim_fixture.h"

namespace tolvaren::sim {
namespace {

// Adds up the areas that make a state image. Only the macro area varies, so the unit count alone
// tells two sizes apart.
std::size_t StateSize(std::size_t macroUnits) {
  return kDeviceInfoSize + kProfileParamsSize + kKeyMapAreaSize + kDefaultMatrixSize + kKeyColorAreaSize +
         macroUnits * kMacroUnitSize;
}

// A file that can't be opened gives an empty vector, which the callers' size check then catches.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SimulatedKeyboard, DefaultMatrixHoldsTheGKeys) {
  const KeyMapPage m = SimulatorDefaultMatrix();
  for (std::size_t g = 0; g < 9; ++g) {
    // An entry takes three bytes, so the key at position p starts at byte 3p. The last of the
    // nine, g = 8, must hold 06 A2 09.
    const std::size_t at = kGKeyPositions[g] * 3;
    EXPECT_EQ(m[at], 0x06);
    EXPECT_EQ(m[at + 1], 0xA2);
    EXPECT_EQ(m[at + 2], g + 1);
  }
  SimulatedKeyboard keyboard;
  KeyMapPage other{};
  other[0] = 0x02;
  keyboard.SetDefaultMatrix(other);
  EXPECT_EQ(keyboard.Area(MemoryArea::DefaultMatrix)[0], 0x02);
}

TEST(SimulatedKeyboard, MacroAreaFollowsTheCapacity) {
  SimulatedKeyboard keyboard;
  // By default 0x40 units of 128 bytes give 8192 bytes. After the cut to 3 units the area has 384,
  // and the capacity in the device info and the size of the state image must follow.
  EXPECT_EQ(keyboard.Area(MemoryArea::Macro).size(), 0x40u * 128);
  keyboard.SetMacroCapacityUnits(3);
  EXPECT_EQ(keyboard.Area(MemoryArea::Macro).size(), 3u * 128);
  EXPECT_EQ(keyboard.DeviceInfo()[device_info::MacroCapacity], 3);
  EXPECT_EQ(keyboard.StateImage().size(), StateSize(3));
}

TEST(SimulatedKeyboard, StateFileIsSavedOnChangeAndLoadedBack) {
  const std::string path = ::testing::TempDir() + "sim_state_test.bin";
  // A file left by an earlier run would be loaded by UseStateFile, and the test would not start
  // from the defaults.
  std::remove(path.c_str());
  {
    auto keyboard = std::make_shared<SimulatedKeyboard>();
    ASSERT_TRUE(keyboard->UseStateFile(path));  // no file yet: defaults
    const auto request = CommandPacket::Make(DeviceCommand::WriteKeyColors, 3, 1078,
                                             std::vector<std::uint8_t>{1, 2, 3});
    const auto reply = keyboard->Receive(request.bytes);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[packet::Status], kStatusAccepted);
  }
  const auto saved = ReadFile(path);
  ASSERT_EQ(saved.size(), StateSize(0x40));
  // Colours come after the device info, profile parameters, key maps and default matrix. The three
  // bytes sent to colour offset 1078 must therefore lie at colorsAt + 1078 to colorsAt + 1080 in
  // the file.
  const std::size_t colorsAt = kDeviceInfoSize + kProfileParamsSize + kKeyMapAreaSize + kDefaultMatrixSize;
  EXPECT_EQ(saved[colorsAt + 1078], 1);
  EXPECT_EQ(saved[colorsAt + 1080], 3);

  SimulatedKeyboard reloaded;
  ASSERT_TRUE(reloaded.UseStateFile(path));
  EXPECT_EQ(reloaded.StateImage(), saved);
  std::remove(path.c_str());
}

TEST(SimulatedKeyboard, ShortStateKeepsTheDefaultsForTheRest) {
  SimulatedKeyboard defaults;
  SimulatedKeyboard keyboard;
  // The image ends ten bytes into the profile parameters, so the key maps after them must keep
  // their defaults. The macro area has no bytes here either, yet the loaded capacity of 2 must
  // resize it to 2 * 128 = 256.
  std::vector<std::uint8_t> info(kDeviceInfoSize + 10, 0);
  info[device_info::ActiveProfile] = 1;
  info[device_info::MacroCapacity] = 2;
  info[kDeviceInfoSize] = 0x77;  // first byte of ProfileParams
  keyboard.LoadStateImage(info);
  EXPECT_EQ(keyboard.DeviceInfo()[device_info::ActiveProfile], 1);
  EXPECT_EQ(keyboard.Area(MemoryArea::ProfileParams)[0], 0x77);
  EXPECT_EQ(keyboard.Area(MemoryArea::KeyMaps), defaults.Area(MemoryArea::KeyMaps));
  EXPECT_EQ(keyboard.Area(MemoryArea::Macro).size(), 256u);
}

TEST(SimulatedKeyboard, AChangeThatCannotBeSavedIsRefused) {
  const std::string path = ::testing::TempDir() + "no_such_folder_for_sim_state/state.bin";
  SimulatedKeyboard keyboard;
  ASSERT_TRUE(keyboard.UseStateFile(path));  // no file yet: defaults
  // The folder in the path does not exist, so loading finds no file but saving must fail. A read
  // changes nothing, so it is accepted and leaves the failure flag down.
  const auto read = keyboard.Receive(CommandPacket::Make(DeviceCommand::ReadDeviceInfo, 44, 0).bytes);
  EXPECT_EQ((*read)[packet::Status], kStatusAccepted);  // nothing to keep
  EXPECT_FALSE(keyboard.StateSaveFailed());
  const auto write = keyboard.Receive(
      CommandPacket::Make(DeviceCommand::WriteKeyColors, 3, 0, std::vector<std::uint8_t>{1, 2, 3}).bytes);
  // The failed save still gets a reply: the program sees a refusal, not a silent device.
  ASSERT_TRUE(write);
  EXPECT_EQ((*write)[packet::Status], kStatusRefused);
  EXPECT_TRUE(keyboard.StateSaveFailed());
}

TEST(SimulatedKeyboard, UnreadableStateFileIsReported) {
  SimulatedKeyboard keyboard;
  // Unlike a missing file, which means defaults, a path that exists but can't be read as a file is
  // an error.
  EXPECT_FALSE(keyboard.UseStateFile(::testing::TempDir()));  // a folder, not a file
}

TEST(SimulatedKeyboard, AnswersFromManyThreadsAtOnce) {
  auto keyboard = std::make_shared<SimulatedKeyboard>();
  std::vector<std::thread> threads;
  // t is captured by value because this loop goes on changing it while the threads run.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        const std::uint8_t b = static_cast<std::uint8_t>(t);
        // Each thread writes its own number at its own offset, so the result does not depend on
        // how the threads interleave: bytes 0 to 3 must end up as 0 to 3.
        const auto p = CommandPacket::Make(DeviceCommand::WriteParams, 1, b, std::vector<std::uint8_t>{b});
        keyboard->Receive(p.bytes);
        keyboard->EmitConsumerEvent(event::ProfileChanged);
      }
    });
  for (auto& t : threads) t.join();
  // 4 threads of 100 writes make 400. The events emitted in between must not count as packets.
  EXPECT_EQ(keyboard->PacketCount(), 400u);
  const auto params = keyboard->Area(MemoryArea::ProfileParams);
  for (std::uint8_t t = 0; t < 4; ++t) EXPECT_EQ(params[t], t);
}

// Timing and write faults, seen through the link as the program sees them.
class SimulatedTimingTest : public SimulatedLinkTest {};

TEST_F(SimulatedTimingTest, EveryReplyTakesTheLatency) {
  keyboard->SetReplyLatency(std::chrono::milliseconds(20));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(commands.Test(), result::Success);
  // Three replies of 20 ms each, one after the other, can't take less than 60 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
  // Closing the device cuts a reply's wait short.
  keyboard->SetReplyLatency(std::chrono::milliseconds(5000));
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    link.Device().Close();
  });
  const auto cut = std::chrono::steady_clock::now();
  // The close comes about 50 ms into a wait of 5 seconds. Ending under 4 seconds proves that the
  // wait was cut, and the command must not report success.
  EXPECT_NE(commands.Test(), result::Success);
  closer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - cut, std::chrono::milliseconds(4000));
}

TEST(SimulatedKeyboard, LatencyComesFromTheEnvironment) {
  const struct {
    const char* value;
    int expectedMs;
  } cases[] = {{"2", 2}, {"0", 0}, {"x", 0}, {"-3", 0}, {"15ms", 0}};
  for (const auto& c : cases) {
    // Set before the keyboard is constructed, since a new one is made for each case to pick the
    // value up. Text after the number voids it, so "15ms" gives 0, not 15.
    ASSERT_EQ(setenv(kLatencyVariable, c.value, 1), 0);
    EXPECT_EQ(SimulatedKeyboard().ReplyLatency().count(), c.expectedMs) << c.value;
  }
  // The environment belongs to the whole process, so a value left here would slow down later
  // tests.
  unsetenv(kLatencyVariable);
  EXPECT_EQ(SimulatedKeyboard().ReplyLatency().count(), 0);
}

TEST_F(SimulatedTimingTest, SpoiltWritesAreAcknowledgedButNotKept) {
  KeyMapPage page{};
  // Steps of 7 give each 56-byte piece of the page a different first byte, so a piece stored in
  // the wrong place would show.
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const auto storedPage = [&] {
    const auto maps = keyboard->Area(MemoryArea::KeyMaps);
    // A page has 378 bytes, so page 1 is bytes 378 to 755 of the key map area.
    return std::vector<std::uint8_t>(maps.begin() + 378, maps.begin() + 2 * 378);
  };
  const std::vector<std::uint8_t> before = storedPage();
  // The third piece (bytes 112..167) of the next page write is dropped.
  keyboard->SpoilWrite(DeviceCommand::WriteKeyMap, 3, WriteFault::Drop);
  ASSERT_EQ(commands.WriteKeyMap(page, 1), result::Success);
  std::vector<std::uint8_t> expected(page.begin(), page.end());
  // The dropped piece must still show the old bytes, although the write above reported success.
  std::copy(before.begin() + 112, before.begin() + 168, expected.begin() + 112);
  EXPECT_EQ(storedPage(), expected);
  // The fault was used up: the same write now lands whole.
  ASSERT_EQ(commands.WriteKeyMap(page, 1), result::Success);
  EXPECT_EQ(storedPage(), std::vector<std::uint8_t>(page.begin(), page.end()));
  // A corrupted piece lands with its first byte inverted; reads are not counted.
  KeyMapPage readBack{};
  ASSERT_EQ(commands.ReadKeyMap(readBack, 1), result::Success);
  keyboard->SpoilWrite(DeviceCommand::WriteKeyMap, 1, WriteFault::Corrupt);
  ASSERT_EQ(commands.WriteKeyMap(page, 1), result::Success);
  expected.assign(page.begin(), page.end());
  // page[0] is 0 * 7 + 1 = 0x01, so the spoilt byte must read 0xFE.
  expected[0] = static_cast<std::uint8_t>(~expected[0]);
  EXPECT_EQ(storedPage(), expected);
}

}  // namespace
}  // namespace tolvaren::sim
