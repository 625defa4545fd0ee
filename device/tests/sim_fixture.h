#pragma once
// A DeviceLink connected to a fresh simulated keyboard, as the program holds it.

#include <gtest/gtest.h>

#include <memory>

#include "device/device_commands.h"
#include "device/device_link.h"
#include "device/keyboard_interfaces.h"
#include "device/sim/simulated_keyboard.h"

namespace tolvaren {

class SimulatedLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(OpenKeyboardInterface(link.Device(), kCommandInterface), FindResult::Opened);
    link.SetConnected(true);
  }

  // The packets the keyboard received, request bytes only.
  std::vector<Report> Packets() const {
    std::vector<Report> out;
    for (const auto& p : keyboard->ReceivedPackets()) out.push_back(p.bytes);
    return out;
  }

  std::shared_ptr<sim::SimulatedKeyboard> keyboard = std::make_shared<sim::SimulatedKeyboard>();
  std::shared_ptr<HidBackend> backend = sim::MakeSimulatedBackend(keyboard);
  DeviceLink link{backend};
  DeviceCommands commands{link};
};

}  // namespace tolvaren
