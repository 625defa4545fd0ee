#include "device/hid_device.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "device/hid_trace.h"

namespace tolvaren {

namespace {

std::uint16_t HexAfter(const std::string& path, const char* marker) {
  std::string lower(path);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto at = lower.find(marker);
  if (at == std::string::npos) return 0;
  unsigned long value = 0;
  // Skips the four characters of the marker and stops at the first non-hex one: "0c45&" runs
  // through 0, 12, 196 and 3141, which is 0x0C45. Lower-casing above makes the marker match and
  // the letter arithmetic hold.
  for (std::size_t i = at + 4; i < lower.size() && std::isxdigit(static_cast<unsigned char>(lower[i])); ++i)
    value = value * 16 + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(lower[i]))
                                                        ? lower[i] - '0'
                                                        : lower[i] - 'a' + 10);
  return static_cast<std::uint16_t>(value & 0xFFFF);
}

// A Windows device path is limited to 260 characters with its terminator.
constexpr std::size_t kMaxPathLength = 259;

}  // namespace

std::uint16_t VendorIdFromPath(const std::string& path) { return HexAfter(path, "vid_"); }
std::uint16_t ProductIdFromPath(const std::string& path) { return HexAfter(path, "pid_"); }

HidDevice::HidDevice(std::shared_ptr<HidBackend> backend) : backend_(std::move(backend)) {}

HidDevice::~HidDevice() { Close(); }

// Looked up at each call, so a device without its own backend follows a changed default; an open
// connection stays with the backend that made it.
std::shared_ptr<HidBackend> HidDevice::Backend() const { return backend_ ? backend_ : DefaultHidBackend(); }

bool HidDevice::Enumerate() {
  paths_.clear();
  cursor_ = 0;
  if (Backend()->Enumerate(paths_)) return true;
  // A backend may have added entries before it failed.
  paths_.clear();
  return false;
}

const HidInterfaceInfo* HidDevice::NextPath() {
  if (cursor_ >= paths_.size()) return nullptr;
  // Points into paths_, so it holds only until the next Enumerate() or FreePaths().
  return &paths_[cursor_++];
}

void HidDevice::FreePaths() {
  paths_.clear();
  cursor_ = 0;
}

HidOpenError HidDevice::Open(const std::string& path, bool wantRead, bool wantWrite) {
  // The old connection is replaced (or, on failure, dropped) under the
  // replace lock; the opening itself, which may be slow, is not.
  std::unique_lock<std::mutex> replacing;
  const auto takeReplaceLock = [&] {
    if (replaceLock_) replacing = std::unique_lock(*replaceLock_);
  };
  const auto failed = [&](HidOpenError error) {
    takeReplaceLock();
    Close();
    path_ = path;
    return error;
  };
  if (path.size() > kMaxPathLength) return failed(HidOpenError::NotFound);
  HidOpenResult opened = Backend()->Open(path, wantRead, wantWrite);
  if (opened.error != HidOpenError::None || !opened.connection) return failed(opened.error);

  const auto parsed = ParseReportDescriptor(opened.connection->ReportDescriptorBytes());
  const std::size_t index = opened.connection->CollectionIndex();
  if (!parsed || index >= parsed->collections.size()) {
    opened.connection->Cancel();
    return failed(HidOpenError::Other);  // an interface that cannot describe itself is of no use
  }
  std::vector<std::uint8_t> ids;
  if (parsed->usesReportIds)
    for (const ReportField& f : parsed->collections[index].fields)
      if (f.kind == ReportKind::Input && std::find(ids.begin(), ids.end(), f.reportId) == ids.end())
        ids.push_back(f.reportId);

  takeReplaceLock();
  std::shared_ptr<HidConnection> old;
  path_ = path;
  collection_ = parsed->collections[index];
  vendorId_ = opened.connection->VendorId();
  productId_ = opened.connection->ProductId();
  version_ = opened.connection->VersionNumber();
  inputBuffer_.assign(collection_.inputReportLength, 0);
  inputData_ = MakeInputDataList(collection_);
  {
    std::lock_guard lock(connectionMutex_);
    old = std::exchange(connection_, std::move(opened.connection));
    inputReportIds_ = std::move(ids);
  }
  if (old) old->Cancel();
  return HidOpenError::None;
}

void HidDevice::Close() {
  std::shared_ptr<HidConnection> old;
  {
    std::lock_guard lock(connectionMutex_);
    // Swapped out under the lock and cancelled outside it; a second Close() finds null and does
    // nothing.
    old.swap(connection_);
    inputReportIds_.clear();
  }
  // A thread blocked in Read() or Write() holds its own reference; Cancel()
  // wakes it and the connection goes when its last user returns.
  if (old) old->Cancel();
}

bool HidDevice::IsOpen() const { return Connection() != nullptr; }

bool HidDevice::PathExists(const std::string& path) { return Backend()->Exists(path); }

std::uint64_t HidDevice::NodeIdentity(const std::string& path) { return Backend()->NodeIdentity(path); }

std::unique_ptr<HidChangeWatch> HidDevice::WatchChanges() { return Backend()->WatchChanges(); }

std::shared_ptr<HidConnection> HidDevice::Connection() const {
  std::lock_guard lock(connectionMutex_);
  return connection_;
}

bool HidDevice::Read(std::uint8_t* buffer, std::size_t length, std::size_t* transferred, int timeoutMs) {
  if (transferred) *transferred = 0;
  std::shared_ptr<HidConnection> conn;
  std::vector<std::uint8_t> ids;
  {
    // Both are copied in one step, so the filter belongs to this connection even if the device is
    // reopened meanwhile.
    std::lock_guard lock(connectionMutex_);
    conn = connection_;
    ids = inputReportIds_;
  }
  if (!conn || length == 0) return false;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int wait = timeoutMs;
    // Skipped reports share one deadline: with 300 ms given and a foreign report after 120, the
    // next wait is 180. A negative timeout bypasses the deadline and goes through unchanged.
    if (timeoutMs >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = static_cast<int>(std::max<long long>(left, 0));
    }
    const IoResult r = conn->Read(buffer, length, wait);
    if (!r.Ok()) return false;
    // The foreign report has already overwritten the buffer, so after a false return its contents
    // mean nothing.
    if (!ids.empty() && std::find(ids.begin(), ids.end(), buffer[0]) == ids.end()) continue;
    TraceReport(TraceDirection::Read, buffer, r.transferred);
    if (transferred) *transferred = r.transferred;
    return true;
  }
}

bool HidDevice::Write(const std::uint8_t* buffer, std::size_t length, std::size_t* transferred,
                      int timeoutMs) {
  if (transferred) *transferred = 0;
  const auto conn = Connection();
  if (!conn) return false;
  const IoResult r = conn->Write(buffer, length, timeoutMs);
  // Part of a report is no report: the device saw a broken one.
  if (!r.Ok() || r.transferred != length) return false;
  TraceReport(TraceDirection::Write, buffer, length);
  if (transferred) *transferred = r.transferred;
  return true;
}

bool HidDevice::UnpackInputReport(const std::uint8_t* report, std::size_t length) {
  return tolvaren::UnpackInputReport(collection_, inputData_, {report, length});
}

}  // namespace tolvaren
