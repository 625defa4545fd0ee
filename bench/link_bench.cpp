// What the link adds to one command exchange: the same ReadParams request
// handed straight to the simulated keyboard's firmware, and sent through
// DeviceLink (framing, LinkLock, HidDevice, the backend's queues, reply check).
// Compare the items_per_second of the two: their ratio is the link's cost.
#include <benchmark/benchmark.h>

#include "device/device_commands.h"
#include "device/device_link.h"
#include "device/keyboard_interfaces.h"
#include "device/sim/simulated_keyboard.h"

namespace {

using namespace tolvaren;

void BM_SimulatorDirect(benchmark::State& state) {
  sim::SimulatedKeyboard keyboard;
  const CommandPacket request = CommandPacket::Make(DeviceCommand::ReadParams, 56, 42);
  for (auto _ : state) {
    auto reply = keyboard.Receive(request.bytes);
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimulatorDirect);

void BM_ThroughDeviceLink(benchmark::State& state) {
  auto keyboard = std::make_shared<sim::SimulatedKeyboard>();
  DeviceLink link(sim::MakeSimulatedBackend(keyboard));
  if (OpenKeyboardInterface(link.Device(), kCommandInterface) != FindResult::Opened) {
    state.SkipWithError("the simulated keyboard did not open");
    return;
  }
  link.SetConnected(true);
  DeviceCommands commands(link);
  std::array<std::uint8_t, kPayloadSize> out{};
  for (auto _ : state) {
    if (commands.ReadParams(out.data(), 56, 42) != result::Success) {
      state.SkipWithError("exchange failed");
      break;
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThroughDeviceLink);

}  // namespace
