#pragma once
// The keyboard shared between processes, in one test process: a private
// runtime folder for the lock files, and programs' views of one simulated
// keyboard state file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "device/device_commands.h"
#include "device/device_link.h"
#include "device/keyboard_interfaces.h"
#include "device/sim/simulated_keyboard.h"
#include "files/tests/temp_dir.h"

namespace tolvaren::testing {

// XDG_RUNTIME_DIR pointed at a fresh folder for the test, put back afterwards.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    ::chmod(dir_.Path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
  }
  ~RuntimeFolder() {
    if (old_) ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }
  const std::filesystem::path& Path() const { return dir_.Path(); }

 private:
  TempDir dir_;
  std::optional<std::string> old_;
};

// One program's view of the keyboard of a state file: its own simulated
// keyboard on the file, and its link.
struct ProgramView {
  explicit ProgramView(const std::filesystem::path& state) {
    EXPECT_TRUE(keyboard->UseStateFile(state.string()));
    EXPECT_EQ(OpenKeyboardInterface(link.Device(), kCommandInterface), FindResult::Opened);
    link.SetConnected(true);
  }
  std::shared_ptr<sim::SimulatedKeyboard> keyboard = std::make_shared<sim::SimulatedKeyboard>();
  DeviceLink link{sim::MakeSimulatedBackend(keyboard)};
  DeviceCommands commands{link};
};

}  // namespace tolvaren::testing
