#pragma once
// The seam between HidDevice and whatever carries its reports: the Linux
// hidraw nodes of a real keyboard, or the simulated keyboard in this process.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolvaren {

// One HID interface (top-level collection) present on the machine.
struct HidInterfaceInfo {
  std::string path;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::uint16_t inputReportLength = 0;
  std::uint16_t outputReportLength = 0;
  std::uint16_t featureReportLength = 0;
};

// Reports of interfaces coming and going, as the platform gives them.
class HidChangeWatch {
 public:
  virtual ~HidChangeWatch() = default;
  // Blocks until interfaces may have come or gone since the last call
  // returned (true) or the time ran out (false). After Wake(), every call
  // returns true at once.
  virtual bool Wait(int timeoutMs) = 0;
  // Cuts a wait short; safe from any thread.
  virtual void Wake() = 0;
};

enum class HidOpenError { None, NotFound, PermissionDenied, Other };

enum class IoStatus {
  Ok,
  TimedOut,
  Cancelled,  // the connection was closed, possibly by another thread
  Failed,     // the device went away or the call failed
};

struct IoResult {
  IoStatus status = IoStatus::Failed;
  std::size_t transferred = 0;
  bool Ok() const { return status == IoStatus::Ok; }
};

inline constexpr int kInfiniteTimeout = -1;

// An open interface. Read() and Write() may run on one thread while Cancel()
// is called from another: Cancel() makes every blocked and later call return
// Cancelled at once. The connection must outlive the calls running on it.
class HidConnection {
 public:
  virtual ~HidConnection() = default;
  // One whole input report, report id first.
  virtual IoResult Read(std::uint8_t* buffer, std::size_t length, int timeoutMs) = 0;
  // One whole output report, report id first.
  virtual IoResult Write(const std::uint8_t* buffer, std::size_t length, int timeoutMs) = 0;
  virtual void Cancel() = 0;
  // The raw report descriptor of the node (all its top-level collections).
  virtual std::vector<std::uint8_t> ReportDescriptorBytes() const = 0;
  // Which of the descriptor's top-level collections the opened path names.
  virtual std::size_t CollectionIndex() const = 0;
  virtual std::uint16_t VendorId() const = 0;
  virtual std::uint16_t ProductId() const = 0;
  virtual std::uint16_t VersionNumber() const { return 0; }
};

struct HidOpenResult {
  std::shared_ptr<HidConnection> connection;  // set when error is None
  HidOpenError error = HidOpenError::Other;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;
  // Every interface present, in a stable order; false when listing failed.
  virtual bool Enumerate(std::vector<HidInterfaceInfo>& out) = 0;
  virtual HidOpenResult Open(const std::string& path, bool wantRead, bool wantWrite) = 0;
  // Whether the path still names a present interface, without any USB traffic.
  virtual bool Exists(const std::string& path) = 0;
  // The node the path names as it is now, without any USB traffic: 0 when
  // absent, and another value once the node went and came back under the
  // same name (a fast unplug and replug).
  virtual std::uint64_t NodeIdentity(const std::string& path) { return Exists(path) ? 1 : 0; }
  // Reports of interfaces coming and going, or null where the platform has
  // none (no device manager running, a sandbox): the caller then polls.
  virtual std::unique_ptr<HidChangeWatch> WatchChanges() { return nullptr; }

  // --- the keyboard shared between processes ---
  // What names the keyboard behind the opened command interface for the lock
  // that keeps the conversations of the program's processes apart (a stable
  // path of the device, not its node, which another plug-in may take); empty
  // when no other process can reach it. Without USB traffic.
  virtual std::string SharedKeyboardKey(const std::string& path) {
    static_cast<void>(path);
    return {};
  }
  // A conversation with the keyboard begins and ends: called by the thread
  // holding it, with the lock between processes held when there is one.
  virtual void ConversationBegins() {}
  virtual void ConversationEnds() {}
};

// The backend used by devices and links created without one. Starts as the
// platform's real backend; tests, demo mode and tolvarenctl --simulate set
// the simulated keyboard's. Safe to call from any thread.
std::shared_ptr<HidBackend> DefaultHidBackend();
void SetDefaultHidBackend(std::shared_ptr<HidBackend> backend);

// The platform's real backend (hidraw on Linux).
std::shared_ptr<HidBackend> MakePlatformHidBackend();

}  // namespace tolvaren
