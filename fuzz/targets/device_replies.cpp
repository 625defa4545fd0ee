// Whatever a device answers: each request written makes the next piece of the
// input arrive as reply reports, and the program reads the keyboard's whole
// configuration through the command set from them.
#include <deque>
#include <memory>
#include <vector>

#include "device/active_profile_cache.h"
#include "device/device_commands.h"
#include "device/device_link.h"
#include "device/sim/simulated_keyboard.h"
#include "profiles/config_staging.h"
#include "fuzz/fuzz_input.h"

namespace {

using namespace tolvaren;

// Plays the keyboard's side of the conversation: Write spends fuzz input to queue reports, and
// Read hands them out in order. It keeps only a reference to the input, which must outlive it.
class ReplayConnection final : public HidConnection {
 public:
  explicit ReplayConnection(fuzz::FuzzInput& input) : input_(input) {}
  IoResult Read(std::uint8_t* buffer, std::size_t length, int) override {
    // Reports the timeout at once instead of waiting, so runs stay fast.
    if (pending_.empty()) return {IoStatus::TimedOut, 0};
    const std::vector<std::uint8_t> report = std::move(pending_.front());
    pending_.pop_front();
    const std::size_t n = std::min(length, report.size());
    std::copy_n(report.begin(), n, buffer);
    return {IoStatus::Ok, n};
  }
  IoResult Write(const std::uint8_t*, std::size_t length, int) override {
    // Spent input fails the write, which stops requests from going on without answers.
    if (input_.empty()) return {IoStatus::Failed, 0};
    // One control byte: how many reports come back (0..2) and how long each is.
    const std::uint8_t control = input_.byte();
    // The low two bits 0, 1, 2 and 3 give 0, 1, 2 and 0 reports.
    for (int i = 0; i < (control & 3) % 3; ++i) {
      // With the top bit set, each report has its own length byte, giving 0 to 64 bytes; otherwise
      // it has the full report size. Near the end of the input it can be shorter.
      const auto bytes = input_.take(control & 0x80 ? input_.byte() % 65 : kReportSize);
      pending_.emplace_back(bytes.begin(), bytes.end());
    }
    // Bit 6 makes the write report only half its length as written.
    return {IoStatus::Ok, (control & 0x40) ? length / 2 : length};
  }
  void Cancel() override {}
  std::vector<std::uint8_t> ReportDescriptorBytes() const override {
    const auto d = sim::ReportDescriptorOf(sim::SimInterface::Command);
    return {d.begin(), d.end()};
  }
  std::size_t CollectionIndex() const override { return 0; }
  std::uint16_t VendorId() const override { return 0x0C45; }
  std::uint16_t ProductId() const override { return 0x5004; }

 private:
  fuzz::FuzzInput& input_;
  std::deque<std::vector<std::uint8_t>> pending_;
};

class ReplayBackend final : public HidBackend {
 public:
  explicit ReplayBackend(fuzz::FuzzInput& input) : input_(input) {}
  bool Enumerate(std::vector<HidInterfaceInfo>& out) override {
    out.clear();
    return true;
  }
  HidOpenResult Open(const std::string&, bool, bool) override {
    // A reopened device starts with an empty queue but carries on at the same place in the input.
    return {std::make_shared<ReplayConnection>(input_), HidOpenError::None};
  }
  bool Exists(const std::string&) override { return true; }

 private:
  fuzz::FuzzInput& input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  DeviceLink link(std::make_shared<ReplayBackend>(input));
  if (link.Device().Open("replay", true, true) != HidOpenError::None) return 0;
  link.SetConnected(true);
  DeviceCommands commands(link);
  DeviceInfoBlock info{};
  (void)commands.ReadDeviceInfo(info);
  std::uint8_t params[kPayloadSize];
  (void)commands.ReadParams(params, kPayloadSize, 84);
  ActiveProfileCache activeProfile;
  auto image = std::make_unique<ConfigImage>();
  (void)ReadKeyboardImage({commands, activeProfile}, *image);
  return 0;
}
