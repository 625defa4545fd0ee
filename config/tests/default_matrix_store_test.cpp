// The matrix the keyboard reports at connection becomes the one the key maps
// are encoded against.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "config/default_matrix_store.h"
#include "device/presence_monitor.h"
#include "device/sim/default_matrix.h"
#include "device/sim/simulated_keyboard.h"

namespace tolvaren {
namespace {

// The main window's part is not under test here: its requests run at once.
class InlineUi final : public UiQueue, public PresencePort {
 public:
  void Post(std::function<void()> task) override { task(); }
  void ReloadAfterConnection() override {}
  void CloseDialogsAndHide() override {}
  void OpenWindow() override {}
  void StartStateReloadTimer() override {}
  void ShowConnectionIcon(int) override {}
  void ShowAlternateIcon() override {}
  void RestoreConnectionIcon(int) override {}
  void ShowPrompt(std::string_view) override {}
  void ShowPermissionProblem() override {}
};

TEST(ConfigDefaultMatrixStoreTest, TheConnectedKeyboardsMatrixBecomesTheCurrentOne) {
  SetCurrentDefaultMatrix(BuiltInDefaultMatrix());
  KeyMapPage matrix = sim::SimulatorDefaultMatrix();
  matrix[3 * 5 + 2] = 0x77;  // differs from the built-in matrix
  ASSERT_NE(matrix, BuiltInDefaultMatrix());

  auto keyboard = std::make_shared<sim::SimulatedKeyboard>();
  keyboard->SetDefaultMatrix(matrix);
  DeviceLink link{sim::MakeSimulatedBackend(keyboard)};
  InlineUi ui;
  ConfigDefaultMatrixStore store;
  PresenceState state;
  PresenceMonitor monitor{link, state, {ui, ui, store}};
  monitor.Start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!state.lastNotifiedConnected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  monitor.Stop();
  ASSERT_TRUE(state.lastNotifiedConnected);
  EXPECT_EQ(CurrentDefaultMatrix(), matrix);
}

}  // namespace
}  // namespace tolvaren
