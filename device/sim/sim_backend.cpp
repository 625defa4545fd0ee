/*
 * Presents a SimulatedKeyboard as a HID backend, so that the device code can list, open, read and
 * write it like real interfaces. SimBackend maps three fixed paths to interfaces and hands out a
 * SimConnection for each opening. Every connection owns an input queue which it attaches to the
 * keyboard; a write goes to the keyboard's Receive, and the reply comes back through the queues
 * rather than as the result of the write. SimChangeWatch turns the keyboard's presence counter
 * into plug notices. The keyboard is shared by the backend, its connections and its watches, so it
 * lives as long as the last of them.
 */
#include <algorithm>
#include <array>

#include "device/report_descriptor.h"
#include "device/sim/simulated_keyboard.h"

namespace tolvaren::sim {

namespace {

constexpr std::uint16_t kVendorId = 0x0C45;
constexpr std::uint16_t kProductId = 0x5004;

// Vendor collection 0xFF1C/0x92: report id 4, 63 data bytes in and out.
constexpr std::array<std::uint8_t, 27> kCommandDescriptor = {
    0x06, 0x1C, 0xFF,  // Usage Page (0xFF1C)
    0x09, 0x92,        // Usage (0x92)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x04,        //   Report ID (4)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x3F,        //   Report Count (63)
    0x09, 0x01,        //   Usage (1)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x09, 0x02,        //   Usage (2)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)
    0xC0,              // End Collection
};

// Consumer control: report id 3, one 16-bit usage selector.
constexpr std::array<std::uint8_t, 27> kConsumerDescriptor = {
    0x05, 0x0C,                    // Usage Page (Consumer)
    0x09, 0x01,                    // Usage (Consumer Control)
    0xA1, 0x01,                    // Collection (Application)
    0x85, kConsumerReportId,       //   Report ID (3)
    0x15, 0x00,                    //   Logical Minimum (0)
    0x27, 0xFF, 0xFF, 0x00, 0x00,  //   Logical Maximum (65535)
    0x19, 0x00,                    //   Usage Minimum (0)
    0x2A, 0xFF, 0xFF,              //   Usage Maximum (65535)
    0x75, 0x10,                    //   Report Size (16)
    0x95, 0x01,                    //   Report Count (1)
    0x81, 0x00,                    //   Input (Data, Array, Absolute)
    0xC0,                          // End Collection
};

// The boot keyboard of the standard.
constexpr std::array<std::uint8_t, 63> kBootKeyboardDescriptor = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0,
};

// Ties a path to the interface it opens. Enumerate lists the entries in table order.
struct SimPath {
  const char* path;
  SimInterface which;
};
constexpr SimPath kPaths[] = {
    {kBootKeyboardPath, SimInterface::BootKeyboard},
    {kCommandPath, SimInterface::Command},
    {kConsumerPath, SimInterface::ConsumerControl},
};

// Compares whole paths and returns null for an unknown one. The result points into the static
// table, so callers may keep it.
const SimPath* FindPath(const std::string& path) {
  const auto it = std::find_if(std::begin(kPaths), std::end(kPaths),
                               [&](const SimPath& p) { return path == p.path; });
  return it == std::end(kPaths) ? nullptr : &*it;
}

// One opening of one interface. Two connections to the same path have separate queues, so each
// reads its own copy of a report.
class SimConnection final : public HidConnection {
 public:
  SimConnection(std::shared_ptr<SimulatedKeyboard> keyboard, SimInterface which, bool canWrite)
      : keyboard_(std::move(keyboard)), which_(which), canWrite_(canWrite),
        queue_(std::make_shared<InputQueue>()) {
    // From here on the queue collects reports, even before the first Read; reports sent before the
    // opening are not seen.
    keyboard_->Attach(which_, queue_);
  }
  ~SimConnection() override { keyboard_->Detach(queue_); }

  IoResult Read(std::uint8_t* buffer, std::size_t length, int timeoutMs) override {
    return queue_->Pop(buffer, length, timeoutMs);
  }

  // The order of the checks decides what a test sees: a write refused for its interface, access or
  // a missing keyboard is not counted as an attempt, while a stalled or short one is counted but
  // never reaches Receive, so it is neither logged nor numbered as a request.
  IoResult Write(const std::uint8_t* buffer, std::size_t length, int timeoutMs) override {
    if (!canWrite_ || which_ != SimInterface::Command || !keyboard_->PluggedIn())
      return {IoStatus::Failed, 0};
    // A connection already closed or unplugged sends nothing.
    if (const IoStatus s = queue_->State(); s != IoStatus::Ok) return {s, 0};
    keyboard_->NoteWriteAttempt();
    // Stall gives no Ok: the write ends as timed out, cancelled or failed.
    if (keyboard_->WritesStall()) return {queue_->Stall(timeoutMs), 0};
    // The reply takes its time; closing the connection cuts the wait short.
    if (const auto latency = keyboard_->ReplyLatency(); latency.count() > 0) {
      // The wait comes before Receive, so a connection closed meanwhile leaves the keyboard's
      // memory and log untouched.
      if (const IoStatus s = queue_->Delay(latency); s != IoStatus::Ok) return {s, 0};
    }
    // Reports half the bytes as written, for example 32 of 64, and passes nothing on to the
    // keyboard.
    if (keyboard_->WritesShort()) return {IoStatus::Ok, length / 2};
    keyboard_->Receive({buffer, length});  // the reply reaches every reader's queue
    return {IoStatus::Ok, length};
  }

  // Ends a Read, a stalled Write or a latency wait in progress, and those that follow, because the
  // queue stays cancelled.
  void Cancel() override { queue_->Cancel(); }

  std::vector<std::uint8_t> ReportDescriptorBytes() const override {
    const auto d = ReportDescriptorOf(which_);
    return {d.begin(), d.end()};
  }
  // Goes with Enumerate, which lists the first collection of each descriptor.
  std::size_t CollectionIndex() const override { return 0; }
  std::uint16_t VendorId() const override { return kVendorId; }
  std::uint16_t ProductId() const override { return kProductId; }
  std::uint16_t VersionNumber() const override { return 0x0105; }

 private:
  std::shared_ptr<SimulatedKeyboard> keyboard_;
  SimInterface which_;
  bool canWrite_;
  std::shared_ptr<InputQueue> queue_;
};

// Remembers the presence number it last saw, so a change that falls between two calls of Wait is
// reported by the next one instead of being lost.
class SimChangeWatch final : public HidChangeWatch {
 public:
  explicit SimChangeWatch(std::shared_ptr<SimulatedKeyboard> keyboard)
      : keyboard_(std::move(keyboard)), seen_(keyboard_->PresenceGeneration()) {}

  bool Wait(int timeoutMs) override {
    const std::uint64_t now = keyboard_->WaitForPresenceChange(seen_, timeoutMs, woken_);
    // A timeout leaves the number as it was and gives false. woken_ is never reset, so after Wake
    // every later Wait returns true without blocking.
    const bool changed = now != seen_ || woken_;
    seen_ = now;
    return changed;
  }
  void Wake() override {
    // The flag must be set before the waiters are notified, since their condition reads it.
    // WakePresenceWaiters takes the keyboard's mutex, so a waiter either sees the flag when it
    // checks or is already asleep and gets the notice.
    woken_ = true;
    keyboard_->WakePresenceWaiters();
  }

 private:
  std::shared_ptr<SimulatedKeyboard> keyboard_;
  std::uint64_t seen_;
  std::atomic<bool> woken_{false};
};

class SimBackend final : public HidBackend {
 public:
  SimBackend(std::shared_ptr<SimulatedKeyboard> keyboard, SimPresence presence)
      : keyboard_(std::move(keyboard)), presence_(presence) {}

  bool Enumerate(std::vector<HidInterfaceInfo>& out) override {
    out.clear();
    keyboard_->NoteEnumeration();
    // Nothing plugged in is a successful listing with no entries, not a failed one.
    if (!keyboard_->PluggedIn()) return true;
    for (const SimPath& p : kPaths) {
      const auto parsed = ParseReportDescriptor(ReportDescriptorOf(p.which));
      if (!parsed || parsed->collections.empty()) continue;
      out.push_back(DescribeInterface(p.path, kVendorId, kProductId, parsed->collections.front()));
    }
    return true;
  }

  // The read wish is ignored, as every connection can read. The write wish does not affect the
  // opening; it is checked on each Write.
  HidOpenResult Open(const std::string& path, bool /*wantRead*/, bool wantWrite) override {
    HidOpenResult r;
    const SimPath* p = FindPath(path);
    // Absence is tested before permission, so an unplugged keyboard gives NotFound even while
    // opening is denied.
    if (!p || !keyboard_->PluggedIn()) {
      r.error = HidOpenError::NotFound;
      return r;
    }
    if (keyboard_->OpenDenied()) {
      r.error = HidOpenError::PermissionDenied;
      return r;
    }
    r.connection = std::make_shared<SimConnection>(keyboard_, p->which, wantWrite);
    r.error = HidOpenError::None;
    return r;
  }

  bool Exists(const std::string& path) override { return FindPath(path) && keyboard_->PluggedIn(); }

  // The number grows with each replug, so a caller that compares identities notices an unplug and
  // plug that both happened between two looks. It is 0 for an unknown path or an absent keyboard.
  std::uint64_t NodeIdentity(const std::string& path) override {
    return FindPath(path) ? keyboard_->PlugIdentity() : 0;
  }

  std::unique_ptr<HidChangeWatch> WatchChanges() override {
    // Under Polling there is no watch at all, and the caller must cope with null.
    if (presence_ == SimPresence::Polling) return nullptr;
    return std::make_unique<SimChangeWatch>(keyboard_);
  }

  // With a state file the keyboard is the file, which other processes open too.
  std::string SharedKeyboardKey(const std::string& path) override {
    // An empty key means that no state file is in use; the result is then empty too.
    const std::string key = keyboard_->StateFileKey();
    return FindPath(path) && !key.empty() ? "sim:" + key : std::string();
  }
  // Takes in what another process has saved to the state file since the last conversation, before
  // new requests build on it.
  void ConversationBegins() override { keyboard_->ReloadStateFile(); }

 private:
  std::shared_ptr<SimulatedKeyboard> keyboard_;
  SimPresence presence_;
};

}  // namespace

// The spans refer to static arrays and stay valid for the whole run. BootKeyboard leaves the
// switch and meets the final return, which gives every path a result.
std::span<const std::uint8_t> ReportDescriptorOf(SimInterface which) {
  switch (which) {
    case SimInterface::Command: return kCommandDescriptor;
    case SimInterface::ConsumerControl: return kConsumerDescriptor;
    case SimInterface::BootKeyboard: break;
  }
  return kBootKeyboardDescriptor;
}

// The caller can keep its own pointer to the keyboard and go on driving it, for example to unplug
// it, while the backend is in use.
std::shared_ptr<HidBackend> MakeSimulatedBackend(std::shared_ptr<SimulatedKeyboard> keyboard, SimPresence presence) {
  return std::make_shared<SimBackend>(std::move(keyboard), presence);
}

}  // namespace tolvaren::sim
