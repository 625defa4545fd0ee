#include "device/sim/simulated_keyboard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "device/sim/default_matrix.h"

namespace tolvaren::sim {

// ---------------------------------------------------------------- InputQueue

template <typename Ready>
bool InputQueue::waitUntil(std::unique_lock<std::mutex>& lock, int timeoutMs, Ready ready) {
  if (timeoutMs < 0) {
    cv_.wait(lock, ready);
    return true;
  }
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

void InputQueue::push(std::vector<std::uint8_t> report) {
  {
    std::lock_guard lock(mutex_);
    if (cancelled_ || dead_) return;
    reports_.push_back(std::move(report));
  }
  cv_.notify_all();
}

void InputQueue::kill() {
  {
    std::lock_guard lock(mutex_);
    dead_ = true;
  }
  cv_.notify_all();
}

void InputQueue::cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  cv_.notify_all();
}

IoResult InputQueue::pop(std::uint8_t* buffer, std::size_t length, int timeoutMs) {
  std::unique_lock lock(mutex_);
  const bool ready =
      waitUntil(lock, timeoutMs, [&] { return cancelled_ || dead_ || !reports_.empty(); });
  if (cancelled_) return {IoStatus::Cancelled, 0};
  if (dead_) return {IoStatus::Failed, 0};
  if (!ready) return {IoStatus::TimedOut, 0};
  std::vector<std::uint8_t> report = std::move(reports_.front());
  reports_.pop_front();
  const std::size_t n = std::min(length, report.size());
  std::copy_n(report.begin(), n, buffer);
  return {IoStatus::Ok, n};
}

IoStatus InputQueue::state() {
  std::lock_guard lock(mutex_);
  return cancelled_ ? IoStatus::Cancelled : dead_ ? IoStatus::Failed : IoStatus::Ok;
}

IoStatus InputQueue::delay(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, time, [&] { return cancelled_ || dead_; });
  if (cancelled_) return IoStatus::Cancelled;
  if (dead_) return IoStatus::Failed;
  return IoStatus::Ok;
}

IoStatus InputQueue::stall(int timeoutMs) {
  std::unique_lock lock(mutex_);
  waitUntil(lock, timeoutMs, [&] { return cancelled_ || dead_; });
  if (cancelled_) return IoStatus::Cancelled;
  if (dead_) return IoStatus::Failed;
  return IoStatus::TimedOut;
}

// --------------------------------------------------------- SimulatedKeyboard

namespace {

DeviceInfoBlock defaultDeviceInfo() {
  DeviceInfoBlock info{};
  // Bytes 0..9 belong to the firmware; the program passes them through.
  const std::uint8_t firmware[10] = {0x51, 0x31, 0x38, 0x02, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00};
  std::copy(std::begin(firmware), std::end(firmware), info.begin());
  info[device_info::ActiveProfile] = 0;
  info[device_info::MacroCapacity] = SimulatedKeyboard::kDefaultMacroUnits;
  std::size_t at = device_info::ModesBegin;
  for (std::uint8_t mode = 1; mode <= 18; ++mode) info[at++] = mode;
  info[at] = 20;
  return info;
}

std::chrono::milliseconds latencyFromEnvironment() {
  const char* value = std::getenv(kLatencyVariable);
  if (!value) return std::chrono::milliseconds(0);
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  if (end == value || *end != '\0' || ms < 0 || ms > 10000) return std::chrono::milliseconds(0);
  return std::chrono::milliseconds(ms);
}

struct SpoilRequest {
  int command = 0;
  int nth = 0;
  WriteFault fault = WriteFault::Drop;
};

std::optional<SpoilRequest> spoilFromEnvironment() {
  const char* value = std::getenv(kSpoilWriteVariable);
  if (!value) return std::nullopt;
  SpoilRequest request;
  char kind[16] = {};
  if (std::sscanf(value, "%d %d %15s", &request.command, &request.nth, kind) != 3 || request.command <= 0 ||
      request.command > 0xFF || request.nth <= 0)
    return std::nullopt;
  const std::string k = kind;
  if (k == "corrupt") request.fault = WriteFault::Corrupt;
  else if (k != "drop") return std::nullopt;
  return request;
}

bool isWriteCommand(std::uint8_t command) {
  switch (command) {
    case 4: case 6: case 8: case 10: case 17: return true;
    default: return false;
  }
}

constexpr MemoryArea kStateOrder[] = {MemoryArea::DeviceInfo,    MemoryArea::ProfileParams,
                                      MemoryArea::KeyMaps,       MemoryArea::DefaultMatrix,
                                      MemoryArea::KeyColors,     MemoryArea::Macro};

}  // namespace

SimulatedKeyboard::SimulatedKeyboard()
    : params_(kProfileParamsSize, 0), keyMaps_(kKeyMapAreaSize, 0), keyColors_(kKeyColorAreaSize, 0),
      latency_(latencyFromEnvironment()) {
  const DeviceInfoBlock info = defaultDeviceInfo();
  info_.assign(info.begin(), info.end());
  const KeyMapPage matrix = simulatorDefaultMatrix();
  defaultMatrix_.assign(matrix.begin(), matrix.end());
  // Each onboard profile starts with the keyboard's own layout and its
  // factory lighting: mode 1, brightness 4, speed 2, multicolour, white.
  static constexpr std::uint8_t kFactoryLighting[] = {1, 4, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 8};
  for (std::size_t p = 0; p < kProfileCount; ++p) {
    std::copy(matrix.begin(), matrix.end(), keyMaps_.begin() + static_cast<std::ptrdiff_t>(p * kKeyMapPageSize));
    std::copy(std::begin(kFactoryLighting), std::end(kFactoryLighting),
              params_.begin() + static_cast<std::ptrdiff_t>(p * kLightingRecordSize));
  }
  resizeMacroArea();
  if (const auto spoil = spoilFromEnvironment())
    spoiltWrites_.push_back({static_cast<std::uint8_t>(spoil->command), spoil->nth, spoil->fault});
}

std::vector<std::uint8_t>& SimulatedKeyboard::areaRef(MemoryArea which) {
  switch (which) {
    case MemoryArea::DeviceInfo: return info_;
    case MemoryArea::ProfileParams: return params_;
    case MemoryArea::KeyMaps: return keyMaps_;
    case MemoryArea::DefaultMatrix: return defaultMatrix_;
    case MemoryArea::KeyColors: return keyColors_;
    case MemoryArea::Macro: break;
  }
  return macro_;
}

const std::vector<std::uint8_t>& SimulatedKeyboard::areaRef(MemoryArea which) const {
  return const_cast<SimulatedKeyboard*>(this)->areaRef(which);
}

void SimulatedKeyboard::resizeMacroArea() {
  macro_.resize(std::size_t{info_[device_info::MacroCapacity]} * kMacroUnitSize, 0);
}

std::vector<std::uint8_t> SimulatedKeyboard::area(MemoryArea which) const {
  std::lock_guard lock(mutex_);
  return areaRef(which);
}

void SimulatedKeyboard::setArea(MemoryArea which, std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  auto& target = areaRef(which);
  std::copy_n(bytes.begin(), std::min(bytes.size(), target.size()), target.begin());
  if (which == MemoryArea::DeviceInfo) resizeMacroArea();
  saveLocked();
}

DeviceInfoBlock SimulatedKeyboard::deviceInfo() const {
  std::lock_guard lock(mutex_);
  DeviceInfoBlock info{};
  std::copy(info_.begin(), info_.end(), info.begin());
  return info;
}

void SimulatedKeyboard::setMacroCapacityUnits(std::uint8_t units) {
  std::lock_guard lock(mutex_);
  info_[device_info::MacroCapacity] = units;
  resizeMacroArea();
  saveLocked();
}

void SimulatedKeyboard::setDefaultMatrix(const KeyMapPage& matrix) { setArea(MemoryArea::DefaultMatrix, matrix); }

Report SimulatedKeyboard::answer(const Report& request, bool& changed) {
  Report reply{};
  std::copy_n(request.begin(), packet::Status, reply.begin());
  reply[packet::Status] = kStatusAccepted;
  const auto refuse = [&] {
    reply[packet::Status] = kStatusRefused;
    return reply;
  };
  const std::uint16_t stored =
      static_cast<std::uint16_t>(request[packet::ChecksumLow] | (request[packet::ChecksumHigh] << 8));
  if (stored != commandChecksum(request)) return refuse();

  const std::size_t length = request[packet::Length];
  const std::size_t offset = request[packet::OffsetLow] | (request[packet::OffsetHigh] << 8);
  const auto read = [&](const std::vector<std::uint8_t>& area) {
    // Reads may run past the end of an area (the last lighting record is
    // read 56 bytes long); the missing bytes read as 0.
    if (length > kPayloadSize || offset >= area.size()) return refuse();
    std::copy_n(area.begin() + static_cast<std::ptrdiff_t>(offset), std::min(length, area.size() - offset),
                reply.begin() + packet::Payload);
    return reply;
  };
  const auto write = [&](std::vector<std::uint8_t>& area) {
    if (length > kPayloadSize || offset >= area.size() || offset + length > area.size()) return refuse();
    std::copy_n(request.begin() + packet::Payload, length, area.begin() + static_cast<std::ptrdiff_t>(offset));
    changed = true;
    return reply;
  };

  switch (request[packet::Command]) {
    case 1: case 2: case 11: case 12: case 13: case 14: return reply;
    case 3: return read(info_);
    case 4: {
      const Report r = write(info_);
      resizeMacroArea();
      return r;
    }
    case 5: return read(params_);
    case 6: return write(params_);
    case 7: return read(keyMaps_);
    case 8: return write(keyMaps_);
    case 9: return read(macro_);
    case 10: return write(macro_);
    case 15: return read(defaultMatrix_);
    case 16: return read(keyColors_);
    case 17: return write(keyColors_);
    default: return refuse();
  }
}

std::optional<Report> SimulatedKeyboard::receive(std::span<const std::uint8_t> request) {
  std::lock_guard lock(mutex_);
  Report r{};
  std::copy_n(request.begin(), std::min(request.size(), kReportSize), r.begin());
  if (log_.size() >= kLogLimit) log_.erase(log_.begin(), log_.begin() + kLogLimit / 2);
  log_.push_back({r, std::chrono::steady_clock::now()});
  const std::uint64_t number = ++requestCount_;

  if (r[packet::Command] == 0xEE && r[packet::Length] == 0xEE) {
    bootMode_ = true;  // the keyboard leaves for its loader and answers nothing
    return std::nullopt;
  }
  if (number == unplugAt_) {
    unplugLocked();
    return std::nullopt;
  }
  if (silentFrom_ != 0 && number >= silentFrom_) return std::nullopt;
  // A reply held back from the previous request goes out first.
  if (heldReply_) {
    broadcast(SimInterface::Command, *heldReply_);
    heldReply_.reset();
  }
  if (silentFor_ > 0) {
    --silentFor_;
    return std::nullopt;
  }
  ReplyFault fault;
  if (const auto it = replyFaults_.find(number); it != replyFaults_.end()) {
    fault = it->second;
    replyFaults_.erase(it);
  }
  Report reply{};
  if (fault.status) {
    std::copy_n(r.begin(), packet::Status, reply.begin());
    reply[packet::Status] = *fault.status;
  } else if (const std::optional<WriteFault> spoil = takeWriteFault(r)) {
    // Acknowledged like any write; what lands in memory is spoilt.
    std::copy_n(r.begin(), packet::Status, reply.begin());
    reply[packet::Status] = kStatusAccepted;
    if (*spoil == WriteFault::Corrupt) {
      Report spoilt = r;
      spoilt[packet::Payload] = static_cast<std::uint8_t>(~spoilt[packet::Payload]);
      const std::uint16_t sum = commandChecksum(spoilt);
      spoilt[packet::ChecksumLow] = static_cast<std::uint8_t>(sum & 0xFF);
      spoilt[packet::ChecksumHigh] = static_cast<std::uint8_t>(sum >> 8);
      bool changed = false;
      answer(spoilt, changed);
      if (changed && !saveLocked()) reply[packet::Status] = kStatusRefused;
    }
  } else {
    bool changed = false;
    reply = answer(r, changed);
    // A keyboard that could not keep a change must not say it took it.
    if (changed && !saveLocked()) reply[packet::Status] = kStatusRefused;
  }
  std::vector<std::uint8_t> sent(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(
                                                                    std::min(fault.length, kReportSize)));
  if (fault.late) {
    heldReply_ = std::move(sent);
    return std::nullopt;
  }
  broadcast(SimInterface::Command, sent);
  return reply;
}

bool SimulatedKeyboard::bootModeRequested() const {
  std::lock_guard lock(mutex_);
  return bootMode_;
}

std::optional<WriteFault> SimulatedKeyboard::takeWriteFault(const Report& request) {
  const std::uint8_t command = request[packet::Command];
  if (!isWriteCommand(command)) return std::nullopt;
  std::optional<WriteFault> due;
  for (SpoiltWrite& s : spoiltWrites_) {
    if (s.command != command) continue;
    if (--s.remaining == 0) due = s.fault;
  }
  std::erase_if(spoiltWrites_, [](const SpoiltWrite& s) { return s.remaining <= 0; });
  return due;
}

void SimulatedKeyboard::spoilWrite(DeviceCommand command, int nth, WriteFault fault) {
  std::lock_guard lock(mutex_);
  if (nth > 0) spoiltWrites_.push_back({static_cast<std::uint8_t>(command), nth, fault});
}

void SimulatedKeyboard::setReplyLatency(std::chrono::milliseconds latency) {
  std::lock_guard lock(mutex_);
  latency_ = latency;
}

std::chrono::milliseconds SimulatedKeyboard::replyLatency() const {
  std::lock_guard lock(mutex_);
  return latency_;
}

void SimulatedKeyboard::staySilentFor(int requests) {
  std::lock_guard lock(mutex_);
  silentFor_ = requests;
}

SimulatedKeyboard::ReplyFault& SimulatedKeyboard::faultOf(int k) {
  return replyFaults_[requestCount_ + static_cast<std::uint64_t>(k)];
}

void SimulatedKeyboard::answerWithStatus(int k, std::uint8_t status) {
  std::lock_guard lock(mutex_);
  faultOf(k).status = status;
}

void SimulatedKeyboard::answerShort(int k, std::size_t length) {
  std::lock_guard lock(mutex_);
  faultOf(k).length = length;
}

void SimulatedKeyboard::answerLate(int k) {
  std::lock_guard lock(mutex_);
  faultOf(k).late = true;
}

void SimulatedKeyboard::setWritesShort(bool shortWrites) {
  std::lock_guard lock(mutex_);
  writesShort_ = shortWrites;
}

bool SimulatedKeyboard::writesShort() const {
  std::lock_guard lock(mutex_);
  return writesShort_;
}

void SimulatedKeyboard::setWritesStall(bool stall) {
  std::lock_guard lock(mutex_);
  writesStall_ = stall;
}

bool SimulatedKeyboard::writesStall() const {
  std::lock_guard lock(mutex_);
  return writesStall_;
}

std::size_t SimulatedKeyboard::writeAttempts() const {
  std::lock_guard lock(mutex_);
  return writeAttempts_;
}

void SimulatedKeyboard::noteWriteAttempt() {
  std::lock_guard lock(mutex_);
  ++writeAttempts_;
}

void SimulatedKeyboard::setOpenDenied(bool denied) {
  std::lock_guard lock(mutex_);
  if (openDenied_ == denied) return;
  openDenied_ = denied;
  ++presenceGeneration_;
  presenceChanged_.notify_all();
}

bool SimulatedKeyboard::openDenied() const {
  std::lock_guard lock(mutex_);
  return openDenied_;
}

void SimulatedKeyboard::unplugAtRequest(int k) {
  std::lock_guard lock(mutex_);
  unplugAt_ = requestCount_ + static_cast<std::uint64_t>(k);
}

void SimulatedKeyboard::goSilentAtRequest(int k) {
  std::lock_guard lock(mutex_);
  silentFrom_ = requestCount_ + static_cast<std::uint64_t>(k);
}

void SimulatedKeyboard::unplug() {
  std::lock_guard lock(mutex_);
  unplugLocked();
}

void SimulatedKeyboard::unplugLocked() {
  if (plugged_) {
    ++presenceGeneration_;
    presenceChanged_.notify_all();
  }
  plugged_ = false;
  for (auto& [which, weak] : readers_)
    if (auto q = weak.lock()) q->kill();
  readers_.clear();
}

void SimulatedKeyboard::plug() {
  std::lock_guard lock(mutex_);
  if (plugged_) return;
  plugged_ = true;
  ++plugIdentity_;
  ++presenceGeneration_;
  presenceChanged_.notify_all();
  unplugAt_ = silentFrom_ = 0;
}

std::uint64_t SimulatedKeyboard::presenceGeneration() const {
  std::lock_guard lock(mutex_);
  return presenceGeneration_;
}

std::uint64_t SimulatedKeyboard::waitForPresenceChange(std::uint64_t seen, int timeoutMs,
                                                       const std::atomic<bool>& woken) {
  std::unique_lock lock(mutex_);
  const auto changed = [&] { return presenceGeneration_ != seen || woken.load(); };
  waitersSeen_.push_back(seen);
  if (timeoutMs < 0) presenceChanged_.wait(lock, changed);
  else presenceChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), changed);
  waitersSeen_.erase(std::find(waitersSeen_.begin(), waitersSeen_.end(), seen));
  return presenceGeneration_;
}

void SimulatedKeyboard::wakePresenceWaiters() {
  std::lock_guard lock(mutex_);
  presenceChanged_.notify_all();
}

void SimulatedKeyboard::reportNodeChanged() {
  std::lock_guard lock(mutex_);
  ++presenceGeneration_;
  presenceChanged_.notify_all();
}

std::size_t SimulatedKeyboard::settledPresenceWaiters() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count(waitersSeen_.begin(), waitersSeen_.end(), presenceGeneration_));
}

std::uint64_t SimulatedKeyboard::plugIdentity() {
  ++presenceChecks_;
  std::lock_guard lock(mutex_);
  return plugged_ ? plugIdentity_ : 0;
}

std::size_t SimulatedKeyboard::presenceChecks() const { return presenceChecks_.load(); }
std::size_t SimulatedKeyboard::enumerations() const { return enumerations_.load(); }
void SimulatedKeyboard::noteEnumeration() { ++enumerations_; }

bool SimulatedKeyboard::pluggedIn() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}

void SimulatedKeyboard::emitConsumerEvent(std::uint16_t code) {
  emitConsumerReport({kConsumerReportId, static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8)});
}

void SimulatedKeyboard::emitConsumerReport(std::vector<std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  broadcast(SimInterface::ConsumerControl, report);
}

void SimulatedKeyboard::broadcast(SimInterface which, const std::vector<std::uint8_t>& report) {
  // Like hidraw, every open file of the interface gets its own copy.
  for (auto& [w, weak] : readers_)
    if (w == which)
      if (auto q = weak.lock()) q->push(report);
}

void SimulatedKeyboard::attach(SimInterface which, const std::shared_ptr<InputQueue>& queue) {
  std::lock_guard lock(mutex_);
  std::erase_if(readers_, [](const auto& r) { return r.second.expired(); });
  readers_.emplace_back(which, queue);
}

void SimulatedKeyboard::detach(const std::shared_ptr<InputQueue>& queue) {
  std::lock_guard lock(mutex_);
  std::erase_if(readers_, [&](const auto& r) {
    const auto q = r.second.lock();
    return !q || q == queue;
  });
}

std::size_t SimulatedKeyboard::readerCount(SimInterface which) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(readers_.begin(), readers_.end(), [&](const auto& r) {
    return r.first == which && !r.second.expired();
  }));
}

std::vector<LoggedPacket> SimulatedKeyboard::receivedPackets() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::size_t SimulatedKeyboard::packetCount() const {
  std::lock_guard lock(mutex_);
  return log_.size();
}

void SimulatedKeyboard::clearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

std::vector<std::uint8_t> SimulatedKeyboard::stateImage() const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint8_t> image;
  for (MemoryArea a : kStateOrder) {
    const auto& bytes = areaRef(a);
    image.insert(image.end(), bytes.begin(), bytes.end());
  }
  return image;
}

void SimulatedKeyboard::loadStateImage(std::span<const std::uint8_t> image) {
  std::lock_guard lock(mutex_);
  std::size_t at = 0;
  for (MemoryArea a : kStateOrder) {
    auto& target = areaRef(a);
    const std::size_t n = at < image.size() ? std::min(target.size(), image.size() - at) : 0;
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(at), n, target.begin());
    at += target.size();
    if (a == MemoryArea::DeviceInfo) resizeMacroArea();  // the macro area is as long as byte 11 says
  }
}

bool SimulatedKeyboard::useStateFile(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status)) {
    if (!std::filesystem::is_regular_file(status)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return false;
    loadStateImage(image);
  }
  std::lock_guard lock(mutex_);
  stateFile_ = path;
  return true;
}

bool SimulatedKeyboard::saveStateFile() const {
  std::lock_guard lock(mutex_);
  return saveLocked();
}

bool SimulatedKeyboard::stateSaveFailed() const {
  std::lock_guard lock(mutex_);
  return stateSaveFailed_;
}

bool SimulatedKeyboard::saveLocked() const {
  if (stateFile_.empty()) return true;
  if (!writeStateLocked()) {
    stateSaveFailed_ = true;
    return false;
  }
  return true;
}

bool SimulatedKeyboard::writeStateLocked() const {
  // Written beside and renamed over, so a crash never leaves half a keyboard.
  const std::string temp = stateFile_ + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    for (MemoryArea a : kStateOrder) {
      const auto& bytes = areaRef(a);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (!out.flush()) {
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), stateFile_.c_str()) == 0) return true;
  std::remove(temp.c_str());
  return false;
}

}  // namespace tolvaren::sim
