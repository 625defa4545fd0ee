/*
 * Keeps a keyboard's memory in RAM and answers command packets on it, with faults that can be
 * planned in advance. Receive logs and numbers each request, applies the planned silence,
 * unplugging or spoiling, lets Answer read or write a memory area, saves a change to the optional
 * state file and broadcasts the reply to the queues of the open connections. One mutex guards the
 * keyboard's state; helpers such as AreaRef, Answer, FaultOf, Broadcast and those ending in Locked
 * expect their caller to hold it. It may be held while a queue's own mutex is taken, never the
 * other way round. Plug changes raise a generation number that watchers wait on.
 */
#include "device/sim/simulated_keyboard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "device/sim/default_matrix.h"
#include "files/replace_file.h"
#include "files/safe_read.h"

namespace tolvaren::sim {

// ---------------------------------------------------------------- InputQueue

template <typename Ready>
bool InputQueue::WaitUntil(std::unique_lock<std::mutex>& lock, int timeoutMs, Ready ready) {
  // A negative timeout waits without limit, so the condition holds on return. Otherwise false
  // means that the time ran out with the condition still unmet; a timeout of 0 only looks.
  if (timeoutMs < 0) {
    cv_.wait(lock, ready);
    return true;
  }
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

void InputQueue::Push(std::vector<std::uint8_t> report) {
  {
    std::lock_guard lock(mutex_);
    // Once the queue has ended nobody can read from it, so later reports are dropped instead of
    // piling up.
    if (cancelled_ || dead_) return;
    reports_.push_back(std::move(report));
  }
  cv_.notify_all();
}

// The keyboard's side of ending a queue, used on unplugging. There is no way back: a connection
// has to be opened anew after a replug.
void InputQueue::Kill() {
  {
    std::lock_guard lock(mutex_);
    dead_ = true;
  }
  cv_.notify_all();
}

void InputQueue::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  cv_.notify_all();
}

// Hands over one report per call, oldest first. An ended queue gives its ending even if reports
// are still waiting, and cancelling takes precedence over unplugging.
IoResult InputQueue::Pop(std::uint8_t* buffer, std::size_t length, int timeoutMs) {
  std::unique_lock lock(mutex_);
  const bool ready =
      WaitUntil(lock, timeoutMs, [&] { return cancelled_ || dead_ || !reports_.empty(); });
  if (cancelled_) return {IoStatus::Cancelled, 0};
  if (dead_) return {IoStatus::Failed, 0};
  if (!ready) return {IoStatus::TimedOut, 0};
  std::vector<std::uint8_t> report = std::move(reports_.front());
  reports_.pop_front();
  // A report longer than the buffer is cut and its remainder is lost, not kept for the next call:
  // 64 bytes read into 32 give 32.
  const std::size_t n = std::min(length, report.size());
  std::copy_n(report.begin(), n, buffer);
  return {IoStatus::Ok, n};
}

IoStatus InputQueue::State() {
  std::lock_guard lock(mutex_);
  return cancelled_ ? IoStatus::Cancelled : dead_ ? IoStatus::Failed : IoStatus::Ok;
}

IoStatus InputQueue::Delay(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  // A report pushed meanwhile wakes the thread but does not meet the condition, so only closing or
  // unplugging shortens the latency.
  cv_.wait_for(lock, time, [&] { return cancelled_ || dead_; });
  if (cancelled_) return IoStatus::Cancelled;
  if (dead_) return IoStatus::Failed;
  return IoStatus::Ok;
}

// Imitates a write that never gets through, so none of its results is Ok. With a negative timeout
// it lasts until the queue is cancelled or killed.
IoStatus InputQueue::Stall(int timeoutMs) {
  std::unique_lock lock(mutex_);
  WaitUntil(lock, timeoutMs, [&] { return cancelled_ || dead_; });
  if (cancelled_) return IoStatus::Cancelled;
  if (dead_) return IoStatus::Failed;
  return IoStatus::TimedOut;
}

// --------------------------------------------------------- SimulatedKeyboard

namespace {

DeviceInfoBlock DefaultDeviceInfo() {
  DeviceInfoBlock info{};
  // Bytes 0..9 belong to the firmware; the program passes them through.
  const std::uint8_t firmware[10] = {0x51, 0x31, 0x38, 0x02, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00};
  std::copy(std::begin(firmware), std::end(firmware), info.begin());
  info[device_info::ActiveProfile] = 0;
  info[device_info::MacroCapacity] = SimulatedKeyboard::kDefaultMacroUnits;
  std::size_t at = device_info::ModesBegin;
  // Lists modes 1 to 18 and then 20, leaving out 19: after the loop the position stands 18 bytes
  // past ModesBegin, where the 20 goes.
  for (std::uint8_t mode = 1; mode <= 18; ++mode) info[at++] = mode;
  info[at] = 20;
  return info;
}

std::chrono::milliseconds LatencyFromEnvironment() {
  const char* value = std::getenv(kLatencyVariable);
  if (!value) return std::chrono::milliseconds(0);
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  // The whole value must be a number from 0 to 10000. "250" gives 250 ms, while "250ms", an empty
  // value, "-1" and "10001" all mean no latency.
  if (end == value || *end != '\0' || ms < 0 || ms > 10000) return std::chrono::milliseconds(0);
  return std::chrono::milliseconds(ms);
}

// A write fault read from the environment, with the command still as an int so that its range can
// be checked before it is narrowed to a byte.
struct SpoilRequest {
  int command = 0;
  int nth = 0;
  WriteFault fault = WriteFault::Drop;
};

// Expects three words: "10 2 corrupt" spoils the second write with command 10. Any other form
// gives nothing, so a mistyped value leaves the keyboard without a fault.
std::optional<SpoilRequest> SpoilFromEnvironment() {
  const char* value = std::getenv(kSpoilWriteVariable);
  if (!value) return std::nullopt;
  SpoilRequest request;
  char kind[16] = {};
  // The width 15 leaves room for the terminating zero in the 16-byte buffer.
  if (std::sscanf(value, "%d %d %15s", &request.command, &request.nth, kind) != 3 || request.command <= 0 ||
      request.command > 0xFF || request.nth <= 0)
    return std::nullopt;
  const std::string k = kind;
  if (k == "corrupt") request.fault = WriteFault::Corrupt;
  else if (k != "drop") return std::nullopt;
  return request;
}

// Must name the same commands that Answer handles with its write helper; one missing here could
// never be spoilt.
bool IsWriteCommand(std::uint8_t command) {
  switch (command) {
    case 4: case 6: case 8: case 10: case 17: return true;
    default: return false;
  }
}

// The layout of the state file: the areas follow each other without headers, so a new order would
// misread existing files. DeviceInfo has to precede Macro because it holds the macro area's
// length, and Macro, whose length varies, stands last so that the other areas keep fixed offsets.
constexpr MemoryArea kStateOrder[] = {MemoryArea::DeviceInfo,    MemoryArea::ProfileParams,
                                      MemoryArea::KeyMaps,       MemoryArea::DefaultMatrix,
                                      MemoryArea::KeyColors,     MemoryArea::Macro};

}  // namespace

SimulatedKeyboard::SimulatedKeyboard()
    : params_(kProfileParamsSize, 0), keyMaps_(kKeyMapAreaSize, 0), keyColors_(kKeyColorAreaSize, 0),
      latency_(LatencyFromEnvironment()) {
  const DeviceInfoBlock info = DefaultDeviceInfo();
  info_.assign(info.begin(), info.end());
  const KeyMapPage matrix = SimulatorDefaultMatrix();
  defaultMatrix_.assign(matrix.begin(), matrix.end());
  // Each onboard profile starts with the keyboard's own layout and its
  // factory lighting: mode 1, brightness 4, speed 2, multicolour, white.
  static constexpr std::uint8_t kFactoryLighting[] = {1, 4, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 8};
  // Profile p owns the p-th page of the key maps and the p-th lighting record, so profile 2 starts
  // at twice the page or record size.
  for (std::size_t p = 0; p < kProfileCount; ++p) {
    std::copy(matrix.begin(), matrix.end(), keyMaps_.begin() + static_cast<std::ptrdiff_t>(p * kKeyMapPageSize));
    std::copy(std::begin(kFactoryLighting), std::end(kFactoryLighting),
              params_.begin() + static_cast<std::ptrdiff_t>(p * kLightingRecordSize));
  }
  // Needs info_ to be filled, since the length comes from its capacity byte.
  ResizeMacroArea();
  if (const auto spoil = SpoilFromEnvironment())
    spoiltWrites_.push_back({static_cast<std::uint8_t>(spoil->command), spoil->nth, spoil->fault});
}

// The reference is into live memory and may be used only while the mutex is held.
std::vector<std::uint8_t>& SimulatedKeyboard::AreaRef(MemoryArea which) {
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

const std::vector<std::uint8_t>& SimulatedKeyboard::AreaRef(MemoryArea which) const {
  // The cast only reuses the switch above, which changes nothing, and the result goes out as const
  // again.
  return const_cast<SimulatedKeyboard*>(this)->AreaRef(which);
}

void SimulatedKeyboard::ResizeMacroArea() {
  // Growing adds zero bytes and keeps the old ones. Shrinking discards the tail, which a later
  // growth does not bring back. With capacity 0 the area is empty and Answer refuses every macro
  // read and write.
  macro_.resize(std::size_t{info_[device_info::MacroCapacity]} * kMacroUnitSize, 0);
}

std::vector<std::uint8_t> SimulatedKeyboard::Area(MemoryArea which) const {
  std::lock_guard lock(mutex_);
  return AreaRef(which);
}

void SimulatedKeyboard::SetArea(MemoryArea which, std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  auto& target = AreaRef(which);
  // Extra bytes are cut off, and a short input leaves the rest of the area as it was.
  std::copy_n(bytes.begin(), std::min(bytes.size(), target.size()), target.begin());
  if (which == MemoryArea::DeviceInfo) ResizeMacroArea();
  // The result is not passed on here; a failed save shows in StateSaveFailed.
  SaveLocked();
}

DeviceInfoBlock SimulatedKeyboard::DeviceInfo() const {
  std::lock_guard lock(mutex_);
  DeviceInfoBlock info{};
  std::copy(info_.begin(), info_.end(), info.begin());
  return info;
}

void SimulatedKeyboard::SetMacroCapacityUnits(std::uint8_t units) {
  std::lock_guard lock(mutex_);
  info_[device_info::MacroCapacity] = units;
  ResizeMacroArea();
  SaveLocked();
}

void SimulatedKeyboard::SetDefaultMatrix(const KeyMapPage& matrix) { SetArea(MemoryArea::DefaultMatrix, matrix); }

// Builds the reply to one request: the bytes before the status are echoed, then come the status
// and, for a read, the data. changed is set only when a write was carried out, which tells Receive
// to save. A refusal carries no data.
Report SimulatedKeyboard::Answer(const Report& request, bool& changed) {
  Report reply{};
  std::copy_n(request.begin(), packet::Status, reply.begin());
  reply[packet::Status] = kStatusAccepted;
  const auto refuse = [&] {
    reply[packet::Status] = kStatusRefused;
    return reply;
  };
  // The checksum is stored low byte first: 0x34 and 0x12 make 0x1234. A mismatch is refused before
  // any memory is touched.
  const std::uint16_t stored =
      static_cast<std::uint16_t>(request[packet::ChecksumLow] | (request[packet::ChecksumHigh] << 8));
  if (stored != CommandChecksum(request)) return refuse();

  const std::size_t length = request[packet::Length];
  const std::size_t offset = request[packet::OffsetLow] | (request[packet::OffsetHigh] << 8);
  const auto read = [&](const std::vector<std::uint8_t>& area) {
    // Reads may run past the end of an area (the last lighting record is
    // read 56 bytes long); the missing bytes read as 0.
    if (length > kPayloadSize || offset >= area.size()) return refuse();
    // With an area of 100 bytes, a read of 56 at offset 80 copies 20 bytes and leaves the other 36
    // of the reply at 0. A read that starts at or beyond the end is refused.
    std::copy_n(area.begin() + static_cast<std::ptrdiff_t>(offset), std::min(length, area.size() - offset),
                reply.begin() + packet::Payload);
    return reply;
  };
  const auto write = [&](std::vector<std::uint8_t>& area) {
    // Unlike a read, a write must fit completely: in an area of 100 bytes, 20 bytes at offset 80
    // are taken and 21 are refused, with nothing written in part.
    if (length > kPayloadSize || offset >= area.size() || offset + length > area.size()) return refuse();
    std::copy_n(request.begin() + packet::Payload, length, area.begin() + static_cast<std::ptrdiff_t>(offset));
    changed = true;
    return reply;
  };

  switch (request[packet::Command]) {
    // Accepted without reading or changing any memory.
    case 1: case 2: case 11: case 12: case 13: case 14: return reply;
    case 3: return read(info_);
    case 4: {
      const Report r = write(info_);
      // The write may have changed the capacity byte, so the macro area is brought to its new
      // length before another request can reach it.
      ResizeMacroArea();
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

// Takes one request and returns its reply, or nothing when none goes out now. The order of the
// steps matters: logging and numbering come first, so unanswered requests count as well, and
// unplugging and silence come before Answer, so those requests change no memory.
std::optional<Report> SimulatedKeyboard::Receive(std::span<const std::uint8_t> request) {
  std::lock_guard lock(mutex_);
  Report r{};
  std::copy_n(request.begin(), std::min(request.size(), kReportSize), r.begin());
  // Drops the older half of a full log. Request numbers therefore come from requestCount_, which
  // keeps growing, and not from the log's size.
  if (log_.size() >= kLogLimit) log_.erase(log_.begin(), log_.begin() + kLogLimit / 2);
  log_.push_back({r, std::chrono::steady_clock::now()});
  const std::uint64_t number = ++requestCount_;

  if (r[packet::Command] == 0xEE && r[packet::Length] == 0xEE) {
    bootMode_ = true;  // the keyboard leaves for its loader and answers nothing
    return std::nullopt;
  }
  // Numbers start at 1, so 0 in unplugAt_ or silentFrom_ matches no request and means that nothing
  // is planned.
  if (number == unplugAt_) {
    UnplugLocked();
    return std::nullopt;
  }
  // Lasts until Plug clears it, whereas silentFor_ below counts itself down.
  if (silentFrom_ != 0 && number >= silentFrom_) return std::nullopt;
  // A reply held back from the previous request goes out first.
  if (heldReply_) {
    // After AnswerLate(1) the first request gets no reply, and the second brings the first one's
    // reply followed by its own. The sender has to tell them apart.
    Broadcast(SimInterface::Command, *heldReply_);
    heldReply_.reset();
  }
  if (silentFor_ > 0) {
    --silentFor_;
    return std::nullopt;
  }
  // A planned fault is used once and then removed.
  ReplyFault fault;
  if (const auto it = replyFaults_.find(number); it != replyFaults_.end()) {
    fault = it->second;
    replyFaults_.erase(it);
  }
  Report reply{};
  // A forced status bypasses Answer, so the request leaves memory alone, and it does not count
  // towards a planned write fault either.
  if (fault.status) {
    std::copy_n(r.begin(), packet::Status, reply.begin());
    reply[packet::Status] = *fault.status;
  } else if (const std::optional<WriteFault> spoil = TakeWriteFault(r)) {
    // Acknowledged like any write; what lands in memory is spoilt.
    std::copy_n(r.begin(), packet::Status, reply.begin());
    reply[packet::Status] = kStatusAccepted;
    if (*spoil == WriteFault::Corrupt) {
      Report spoilt = r;
      // Inverts the first data byte, so 0x01 lands as 0xFE. The checksum is then computed afresh,
      // since Answer would otherwise refuse the packet and nothing would be stored.
      spoilt[packet::Payload] = static_cast<std::uint8_t>(~spoilt[packet::Payload]);
      const std::uint16_t sum = CommandChecksum(spoilt);
      spoilt[packet::ChecksumLow] = static_cast<std::uint8_t>(sum & 0xFF);
      spoilt[packet::ChecksumHigh] = static_cast<std::uint8_t>(sum >> 8);
      bool changed = false;
      Answer(spoilt, changed);
      if (changed && !SaveLocked()) reply[packet::Status] = kStatusRefused;
    }
  } else {
    bool changed = false;
    reply = Answer(r, changed);
    // A keyboard that could not keep a change must not say it took it.
    if (changed && !SaveLocked()) reply[packet::Status] = kStatusRefused;
  }
  // A planned short length cuts only what the readers receive; the returned reply keeps its full
  // size.
  std::vector<std::uint8_t> sent(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(
                                                                    std::min(fault.length, kReportSize)));
  if (fault.late) {
    // The change, if there was one, is already made and saved; only the reply waits for the next
    // request.
    heldReply_ = std::move(sent);
    return std::nullopt;
  }
  Broadcast(SimInterface::Command, sent);
  return reply;
}

bool SimulatedKeyboard::BootModeRequested() const {
  std::lock_guard lock(mutex_);
  return bootMode_;
}

// Counts the request against every planned fault for its command and returns the one now due. With
// a count of 2 the first write lowers it to 1 and passes, the second reaches 0 and is spoilt. If
// several fall due together, the one planned last wins.
std::optional<WriteFault> SimulatedKeyboard::TakeWriteFault(const Report& request) {
  const std::uint8_t command = request[packet::Command];
  if (!IsWriteCommand(command)) return std::nullopt;
  std::optional<WriteFault> due;
  for (SpoiltWrite& s : spoiltWrites_) {
    if (s.command != command) continue;
    if (--s.remaining == 0) due = s.fault;
  }
  // Entries that are used up must go, or they would be counted on below 0.
  std::erase_if(spoiltWrites_, [](const SpoiltWrite& s) { return s.remaining <= 0; });
  return due;
}

void SimulatedKeyboard::SpoilWrite(DeviceCommand command, int nth, WriteFault fault) {
  std::lock_guard lock(mutex_);
  // The count starts with the next write of that command; 0 or less plans nothing.
  if (nth > 0) spoiltWrites_.push_back({static_cast<std::uint8_t>(command), nth, fault});
}

void SimulatedKeyboard::SetReplyLatency(std::chrono::milliseconds latency) {
  std::lock_guard lock(mutex_);
  latency_ = latency;
}

std::chrono::milliseconds SimulatedKeyboard::ReplyLatency() const {
  std::lock_guard lock(mutex_);
  return latency_;
}

void SimulatedKeyboard::StaySilentFor(int requests) {
  std::lock_guard lock(mutex_);
  // Replaces what is left of an earlier silence instead of adding to it.
  silentFor_ = requests;
}

SimulatedKeyboard::ReplyFault& SimulatedKeyboard::FaultOf(int k) {
  // k counts from now: after 5 requests, k = 1 means request 6. The entry is created when absent,
  // so several faults planned for the same request combine, such as a short reply that is also
  // late.
  return replyFaults_[requestCount_ + static_cast<std::uint64_t>(k)];
}

void SimulatedKeyboard::AnswerWithStatus(int k, std::uint8_t status) {
  std::lock_guard lock(mutex_);
  FaultOf(k).status = status;
}

void SimulatedKeyboard::AnswerShort(int k, std::size_t length) {
  std::lock_guard lock(mutex_);
  FaultOf(k).length = length;
}

void SimulatedKeyboard::AnswerLate(int k) {
  std::lock_guard lock(mutex_);
  FaultOf(k).late = true;
}

void SimulatedKeyboard::SetWritesShort(bool shortWrites) {
  std::lock_guard lock(mutex_);
  writesShort_ = shortWrites;
}

bool SimulatedKeyboard::WritesShort() const {
  std::lock_guard lock(mutex_);
  return writesShort_;
}

void SimulatedKeyboard::SetWritesStall(bool stall) {
  std::lock_guard lock(mutex_);
  writesStall_ = stall;
}

bool SimulatedKeyboard::WritesStall() const {
  std::lock_guard lock(mutex_);
  return writesStall_;
}

std::size_t SimulatedKeyboard::WriteAttempts() const {
  std::lock_guard lock(mutex_);
  return writeAttempts_;
}

void SimulatedKeyboard::NoteWriteAttempt() {
  std::lock_guard lock(mutex_);
  ++writeAttempts_;
}

void SimulatedKeyboard::SetOpenDenied(bool denied) {
  std::lock_guard lock(mutex_);
  // Setting the same value again is not a change and wakes nobody. A real change raises the
  // generation, so that watchers get a reason to try opening again.
  if (openDenied_ == denied) return;
  openDenied_ = denied;
  ++presenceGeneration_;
  presenceChanged_.notify_all();
}

bool SimulatedKeyboard::OpenDenied() const {
  std::lock_guard lock(mutex_);
  return openDenied_;
}

void SimulatedKeyboard::UnplugAtRequest(int k) {
  std::lock_guard lock(mutex_);
  unplugAt_ = requestCount_ + static_cast<std::uint64_t>(k);
}

void SimulatedKeyboard::GoSilentAtRequest(int k) {
  std::lock_guard lock(mutex_);
  silentFrom_ = requestCount_ + static_cast<std::uint64_t>(k);
}

void SimulatedKeyboard::Unplug() {
  std::lock_guard lock(mutex_);
  UnplugLocked();
}

// Shared by Unplug and by Receive, which already holds the mutex. Unplugging twice raises the
// generation only once.
void SimulatedKeyboard::UnplugLocked() {
  if (plugged_) {
    ++presenceGeneration_;
    // Waiters cannot go on before the mutex is released, so they find plugged_ already false
    // although it is set after this notice.
    presenceChanged_.notify_all();
  }
  plugged_ = false;
  // A read blocked on any interface ends as failed at once. The list is emptied because these
  // queues stay dead even after a replug.
  for (auto& [which, weak] : readers_)
    if (auto q = weak.lock()) q->Kill();
  readers_.clear();
}

// Gives the keyboard a new identity and cancels a planned unplugging or lasting silence. Memory,
// planned reply faults and the countdown of StaySilentFor stay as they were.
void SimulatedKeyboard::Plug() {
  std::lock_guard lock(mutex_);
  if (plugged_) return;
  plugged_ = true;
  ++plugIdentity_;
  ++presenceGeneration_;
  presenceChanged_.notify_all();
  unplugAt_ = silentFrom_ = 0;
}

std::uint64_t SimulatedKeyboard::PresenceGeneration() const {
  std::lock_guard lock(mutex_);
  return presenceGeneration_;
}

// Returns at once if the generation already differs from seen, which covers changes made before
// the call. The result is the current number, also after a timeout or a wake, so the caller must
// compare it and look at its own flag.
std::uint64_t SimulatedKeyboard::WaitForPresenceChange(std::uint64_t seen, int timeoutMs,
                                                       const std::atomic<bool>& woken) {
  std::unique_lock lock(mutex_);
  const auto changed = [&] { return presenceGeneration_ != seen || woken.load(); };
  waitersSeen_.push_back(seen);
  if (timeoutMs < 0) presenceChanged_.wait(lock, changed);
  else presenceChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), changed);
  // Removes one entry with this number. It may be the one another waiter added, but equal entries
  // are interchangeable, so the count stays right.
  waitersSeen_.erase(std::find(waitersSeen_.begin(), waitersSeen_.end(), seen));
  return presenceGeneration_;
}

void SimulatedKeyboard::WakePresenceWaiters() {
  // Taking the mutex keeps the notice from falling between a waiter's check of its flag and its
  // going to sleep.
  std::lock_guard lock(mutex_);
  presenceChanged_.notify_all();
}

// Raises a change notice without plugging or unplugging, so a watcher wakes and finds the keyboard
// as before.
void SimulatedKeyboard::ReportNodeChanged() {
  std::lock_guard lock(mutex_);
  ++presenceGeneration_;
  presenceChanged_.notify_all();
}

std::size_t SimulatedKeyboard::SettledPresenceWaiters() const {
  std::lock_guard lock(mutex_);
  // Counts waiters that already know the latest change. One with an older number has still to
  // wake, so a test can wait for this count before it makes the next change.
  return static_cast<std::size_t>(std::count(waitersSeen_.begin(), waitersSeen_.end(), presenceGeneration_));
}

std::uint64_t SimulatedKeyboard::PlugIdentity() {
  // Counts each question, whether or not the keyboard is plugged in.
  ++presenceChecks_;
  std::lock_guard lock(mutex_);
  return plugged_ ? plugIdentity_ : 0;
}

std::size_t SimulatedKeyboard::PresenceChecks() const { return presenceChecks_.load(); }
std::size_t SimulatedKeyboard::Enumerations() const { return enumerations_.load(); }
void SimulatedKeyboard::NoteEnumeration() { ++enumerations_; }

bool SimulatedKeyboard::PluggedIn() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}

void SimulatedKeyboard::EmitConsumerEvent(std::uint16_t code) {
  // The code goes out low byte first: 0x1811 becomes the report id, then 0x11 and 0x18.
  EmitConsumerReport({kConsumerReportId, static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8)});
}

// Sends the bytes as given, which allows malformed reports too. While unplugged the report is
// dropped, not kept for later.
void SimulatedKeyboard::EmitConsumerReport(std::vector<std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  Broadcast(SimInterface::ConsumerControl, report);
}

// The list holds weak references, so a queue whose connection is gone is skipped. Push copies the
// report into each queue under that queue's own mutex.
void SimulatedKeyboard::Broadcast(SimInterface which, const std::vector<std::uint8_t>& report) {
  // Like hidraw, every open file of the interface gets its own copy.
  for (auto& [w, weak] : readers_)
    if (w == which)
      if (auto q = weak.lock()) q->Push(report);
}

void SimulatedKeyboard::Attach(SimInterface which, const std::shared_ptr<InputQueue>& queue) {
  std::lock_guard lock(mutex_);
  // Clears out queues that no longer exist, so the list does not grow with every reopening.
  std::erase_if(readers_, [](const auto& r) { return r.second.expired(); });
  readers_.emplace_back(which, queue);
}

void SimulatedKeyboard::Detach(const std::shared_ptr<InputQueue>& queue) {
  std::lock_guard lock(mutex_);
  std::erase_if(readers_, [&](const auto& r) {
    const auto q = r.second.lock();
    // Finding nothing is fine: unplugging has already emptied the list when its connections are
    // destroyed.
    return !q || q == queue;
  });
}

std::size_t SimulatedKeyboard::ReaderCount(SimInterface which) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(readers_.begin(), readers_.end(), [&](const auto& r) {
    return r.first == which && !r.second.expired();
  }));
}

std::vector<LoggedPacket> SimulatedKeyboard::ReceivedPackets() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::size_t SimulatedKeyboard::PacketCount() const {
  std::lock_guard lock(mutex_);
  return log_.size();
}

void SimulatedKeyboard::ClearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

std::vector<std::uint8_t> SimulatedKeyboard::StateImage() const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint8_t> image;
  for (MemoryArea a : kStateOrder) {
    const auto& bytes = AreaRef(a);
    image.insert(image.end(), bytes.begin(), bytes.end());
  }
  return image;
}

// Only fills memory and saves nothing, so reloading does not write the file again. It takes the
// mutex itself, so it must not be called with the mutex held.
void SimulatedKeyboard::LoadStateImage(std::span<const std::uint8_t> image) {
  std::lock_guard lock(mutex_);
  std::size_t at = 0;
  for (MemoryArea a : kStateOrder) {
    auto& target = AreaRef(a);
    const std::size_t n = at < image.size() ? std::min(target.size(), image.size() - at) : 0;
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(at), n, target.begin());
    // Moves on by the area's full size, as StateImage laid it out.
    at += target.size();
    if (a == MemoryArea::DeviceInfo) ResizeMacroArea();  // the macro area is as long as byte 11 says
  }
}

bool SimulatedKeyboard::UseStateFile(const std::string& path) {
  // The keyboard's memory is well under the profile file limit.
  const FileBytes read = ReadRegularFile(path, kProfileFileSizeLimit);
  // A file that does not exist yet is accepted: the keyboard keeps its present memory, and the
  // first saved change creates the file. Any other fault returns false and leaves the state file
  // setting as it was.
  if (read.fault != FileReadFault::NotFound) {
    if (!read.Ok()) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(read.bytes.data());
    LoadStateImage(std::span<const std::uint8_t>(bytes, read.bytes.size()));
  }
  std::error_code error;
  // Brings different spellings of a path to one key, so processes that open the same file agree on
  // it. The weak form also works while the file does not exist.
  std::string key = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error).string();
  if (error) key = path;
  std::lock_guard lock(mutex_);
  stateFile_ = path;
  stateFileKey_ = std::move(key);
  return true;
}

void SimulatedKeyboard::ReloadStateFile() {
  std::string path;
  {
    // The mutex is held only to copy the path; it must be free again for LoadStateImage, and the
    // file is read without blocking others.
    std::lock_guard lock(mutex_);
    path = stateFile_;
  }
  if (path.empty()) return;
  const FileBytes read = ReadRegularFile(path, kProfileFileSizeLimit);
  // An unreadable or missing file leaves the memory as it is.
  if (!read.Ok()) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(read.bytes.data());
  LoadStateImage(std::span<const std::uint8_t>(bytes, read.bytes.size()));
}

std::string SimulatedKeyboard::StateFileKey() const {
  std::lock_guard lock(mutex_);
  return stateFileKey_;
}

bool SimulatedKeyboard::SaveStateFile() const {
  std::lock_guard lock(mutex_);
  return SaveLocked();
}

bool SimulatedKeyboard::StateSaveFailed() const {
  std::lock_guard lock(mutex_);
  return stateSaveFailed_;
}

bool SimulatedKeyboard::SaveLocked() const {
  // Without a state file there is nothing to keep, which counts as success, so writes are still
  // accepted.
  if (stateFile_.empty()) return true;
  if (!WriteStateLocked()) {
    // Remembers the failure for callers that ignore the result; a later successful save does not
    // clear it here.
    stateSaveFailed_ = true;
    return false;
  }
  return true;
}

bool SimulatedKeyboard::WriteStateLocked() const {
  // Replaced whole through a temporary of its own, so that neither a crash
  // nor another process saving at the same moment leaves half a keyboard.
  std::string image;
  // Same layout as StateImage, which cannot be called here because it takes the mutex that the
  // caller already holds.
  for (MemoryArea a : kStateOrder) {
    const auto& bytes = AreaRef(a);
    image.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return ReplaceFileContents(stateFile_, image) == ReplaceOutcome::Written;
}

}  // namespace tolvaren::sim
