#include "device/hid_device.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "device/hid_trace.h"

namespace tolvaren {

namespace {

std::uint16_t hexAfter(const std::string& path, const char* marker) {
  std::string lower(path);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto at = lower.find(marker);
  if (at == std::string::npos) return 0;
  unsigned long value = 0;
  for (std::size_t i = at + 4; i < lower.size() && std::isxdigit(static_cast<unsigned char>(lower[i])); ++i)
    value = value * 16 + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(lower[i]))
                                                        ? lower[i] - '0'
                                                        : lower[i] - 'a' + 10);
  return static_cast<std::uint16_t>(value & 0xFFFF);
}

// A Windows device path is limited to 260 characters with its terminator.
constexpr std::size_t kMaxPathLength = 259;

}  // namespace

std::uint16_t vendorIdFromPath(const std::string& path) { return hexAfter(path, "vid_"); }
std::uint16_t productIdFromPath(const std::string& path) { return hexAfter(path, "pid_"); }

HidDevice::HidDevice(std::shared_ptr<HidBackend> backend) : backend_(std::move(backend)) {}

HidDevice::~HidDevice() { close(); }

std::shared_ptr<HidBackend> HidDevice::backend() const { return backend_ ? backend_ : defaultHidBackend(); }

bool HidDevice::enumerate() {
  paths_.clear();
  cursor_ = 0;
  if (backend()->enumerate(paths_)) return true;
  paths_.clear();
  return false;
}

const HidInterfaceInfo* HidDevice::nextPath() {
  if (cursor_ >= paths_.size()) return nullptr;
  return &paths_[cursor_++];
}

void HidDevice::freePaths() {
  paths_.clear();
  cursor_ = 0;
}

HidOpenError HidDevice::open(const std::string& path, bool wantRead, bool wantWrite) {
  close();
  path_ = path;
  if (path.size() > kMaxPathLength) return HidOpenError::NotFound;
  HidOpenResult opened = backend()->open(path, wantRead, wantWrite);
  if (opened.error != HidOpenError::None || !opened.connection) return opened.error;

  const auto parsed = parseReportDescriptor(opened.connection->reportDescriptor());
  const std::size_t index = opened.connection->collectionIndex();
  if (!parsed || index >= parsed->collections.size()) {
    opened.connection->cancel();
    return HidOpenError::Other;  // an interface that cannot describe itself is of no use
  }
  collection_ = parsed->collections[index];
  vendorId_ = opened.connection->vendorId();
  productId_ = opened.connection->productId();
  version_ = opened.connection->versionNumber();
  inputBuffer_.assign(collection_.inputReportLength, 0);
  inputData_ = makeInputDataList(collection_);

  std::vector<std::uint8_t> ids;
  if (parsed->usesReportIds)
    for (const ReportField& f : collection_.fields)
      if (f.kind == ReportKind::Input && std::find(ids.begin(), ids.end(), f.reportId) == ids.end())
        ids.push_back(f.reportId);

  std::lock_guard lock(connectionMutex_);
  connection_ = std::move(opened.connection);
  inputReportIds_ = std::move(ids);
  return HidOpenError::None;
}

void HidDevice::close() {
  std::shared_ptr<HidConnection> old;
  {
    std::lock_guard lock(connectionMutex_);
    old.swap(connection_);
    inputReportIds_.clear();
  }
  // A thread blocked in read() or write() holds its own reference; cancel()
  // wakes it and the connection goes when its last user returns.
  if (old) old->cancel();
}

bool HidDevice::isOpen() const { return connection() != nullptr; }

bool HidDevice::pathExists(const std::string& path) { return backend()->exists(path); }

std::uint64_t HidDevice::nodeIdentity(const std::string& path) { return backend()->nodeIdentity(path); }

std::unique_ptr<HidChangeWatch> HidDevice::watchChanges() { return backend()->watchChanges(); }

std::shared_ptr<HidConnection> HidDevice::connection() const {
  std::lock_guard lock(connectionMutex_);
  return connection_;
}

bool HidDevice::read(std::uint8_t* buffer, std::size_t length, std::size_t* transferred, int timeoutMs) {
  if (transferred) *transferred = 0;
  std::shared_ptr<HidConnection> conn;
  std::vector<std::uint8_t> ids;
  {
    std::lock_guard lock(connectionMutex_);
    conn = connection_;
    ids = inputReportIds_;
  }
  if (!conn || length == 0) return false;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int wait = timeoutMs;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = static_cast<int>(std::max<long long>(left, 0));
    }
    const IoResult r = conn->read(buffer, length, wait);
    if (!r.ok()) return false;
    if (!ids.empty() && std::find(ids.begin(), ids.end(), buffer[0]) == ids.end()) continue;
    traceReport(TraceDirection::Read, buffer, r.transferred);
    if (transferred) *transferred = r.transferred;
    return true;
  }
}

bool HidDevice::write(const std::uint8_t* buffer, std::size_t length, std::size_t* transferred,
                      int timeoutMs) {
  if (transferred) *transferred = 0;
  const auto conn = connection();
  if (!conn) return false;
  const IoResult r = conn->write(buffer, length, timeoutMs);
  // Part of a report is no report: the device saw a broken one.
  if (!r.ok() || r.transferred != length) return false;
  traceReport(TraceDirection::Write, buffer, length);
  if (transferred) *transferred = r.transferred;
  return true;
}

bool HidDevice::unpackInputReport(const std::uint8_t* report, std::size_t length) {
  return tolvaren::unpackInputReport(collection_, inputData_, {report, length});
}

}  // namespace tolvaren
