/*
 * Carries requests to the keyboard as fixed-size reports and picks out the replies that belong to
 * them, while keeping conversations apart in this process and between processes. A conversation is
 * taken first through a flag in this process, then through a lock file; exchanges made inside it
 * take the LinkLock one at a time. Command() builds on Exchange(), which drops old reports,
 * writes, reads until a deadline and retries. When a conversation that sent a write command ends,
 * it raises a counter in a mark file, and other processes compare that counter with the last one
 * they saw. The mark is read and written while the lock file is held, so the next holder finds the
 * new count.
 */
#include "device/device_link.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace tolvaren {

namespace {

// Commands that change what the keyboard holds.
bool ChangesKeyboard(std::uint8_t command) {
  switch (static_cast<DeviceCommand>(command)) {
    case DeviceCommand::WriteDeviceInfo:
    case DeviceCommand::WriteParams:
    case DeviceCommand::WriteKeyMap:
    case DeviceCommand::WriteMacroArea:
    case DeviceCommand::WriteKeyColors:
      return true;
    default:
      return false;
  }
}

}  // namespace

DeviceLink::DeviceLink(std::shared_ptr<HidBackend> backend) : device_(std::move(backend)) {
  device_.SetReplaceLock(&linkLock_);
}

DeviceLink::~DeviceLink() { markWatch_.reset(); }

// Ownership is the held_ flag, not a locked mutex_, so mutex_ is free during a long conversation
// and try_lock() can answer at once.
void ConversationLock::LockHere() {
  std::unique_lock lock(mutex_);
  free_.wait(lock, [&] { return !held_; });
  held_ = true;
}

void ConversationLock::Begin(const ConversationWait& wait) {
  // Set even when the boundary then refuses, so that unlock() still calls EndConversation(), which
  // clears the link's refused_ state.
  begun_ = true;
  granted_ = boundary_.BeginConversation(wait);
}

void ConversationLock::lock() { LockWaiting({}); }

void ConversationLock::LockWaiting(const ConversationWait& wait) {
  LockHere();
  ConversationWait limited = wait;
  // Zero stands for "not given" here and becomes the default limit. LockUnlessStopped() calls
  // Begin() directly, so its zero is passed on as it is.
  if (limited.giveUpAfter.count() == 0) limited.giveUpAfter = kGiveUpWaitingAfter;
  Begin(limited);
}

bool ConversationLock::try_lock() {
  std::lock_guard lock(mutex_);
  if (held_) return false;
  held_ = true;
  // With begun_ false, unlock() leaves the boundary alone: none was crossed.
  begun_ = false;
  granted_ = true;
  return true;
}

void ConversationLock::unlock() {
  // The boundary ends while held_ is still set. Otherwise a waiter in this process could begin its
  // conversation while the previous one was still releasing the process lock. begun_ and granted_
  // are reset before held_ for the same reason: they belong to the holder.
  if (begun_) boundary_.EndConversation();
  begun_ = false;
  granted_ = true;
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  free_.notify_all();
}

bool ConversationLock::LockUnlessStopped(const std::stop_token& stop) {
  {
    std::unique_lock lock(mutex_);
    if (!free_.wait(lock, stop, [&] { return !held_; })) return false;
    held_ = true;
  }
  Begin({{}, [&stop] { return stop.stop_requested(); }, {}});
  if (granted_) return true;
  unlock();  // only a stop ends this wait
  return false;
}

bool DeviceLink::BeginConversation(const ConversationWait& wait) {
  changedInConversation_ = false;
  refused_ = false;
  std::string path;
  {
    // The device replaces its connection under linkLock_, so the path is read under it as well.
    std::lock_guard lock(linkLock_);
    if (device_.IsOpen()) path = device_.DevicePath();
  }
  const std::shared_ptr<HidBackend> backend = device_.Backend();
  // Nothing to talk to yet (the connection is being opened): no keyboard to share.
  if (!path.empty()) {
    const std::string key = backend->SharedKeyboardKey(path);
    // Rebuilt when the keyboard differs, or when a shareable one has no lock yet, so a failed
    // attempt to name its files is repeated at the next conversation. Clearing markKnown_ makes
    // the new keyboard's first mark a starting point, not a change.
    if (key != sharedKey_ || (!key.empty() && !processLock_)) {
      sharedKey_ = key;
      const KeyboardLockFiles files = key.empty() ? KeyboardLockFiles{} : KeyboardLockFilesFor(key);
      processLock_ = files.Empty() ? nullptr : std::make_unique<KeyboardProcessLock>(files.lock);
      std::lock_guard lock(sharedMutex_);
      sharedFiles_ = files;
      markKnown_ = false;
    }
  }
  if (processLock_ && !path.empty()) {
    switch (processLock_->Take(wait)) {
      case KeyboardProcessLock::Taken::GaveUp:
        refused_ = true;
        return false;
      case KeyboardProcessLock::Taken::Unavailable:
        break;  // kept apart in this process only
      case KeyboardProcessLock::Taken::Yes: {
        KeyboardLockFiles files;
        {
          std::lock_guard lock(sharedMutex_);
          files = sharedFiles_;
        }
        // Catches a change made between two conversations even if the watch has not reported it
        // yet.
        if (NoteMark(ReadChangeMark(files.mark))) ReportChangedElsewhere();
        break;
      }
    }
  }
  backend->ConversationBegins();
  return true;
}

void DeviceLink::EndConversation() {
  device_.Backend()->ConversationEnds();
  refused_ = false;
  if (!processLock_ || !processLock_->Held()) return;
  // Reads and clears the flag in one step. A conversation that sent no write command leaves the
  // mark untouched, so other processes are not told of a change.
  if (changedInConversation_.exchange(false)) {
    std::unique_lock lock(sharedMutex_);
    const KeyboardLockFiles files = sharedFiles_;
    const ChangeMark old = ReadChangeMark(files.mark);
    // Seen before it is written, so that the watch does not take this
    // process's own change for another's.
    const ChangeMark mark{std::max(old.counter, markSeen_) + 1, ::getpid()};
    markSeen_ = mark.counter;
    markKnown_ = true;
    lock.unlock();
    WriteChangeMark(files.mark, mark);
  }
  // Released after the mark is written; the other way round, another process could begin with the
  // old count.
  processLock_->Release();
}

// The watch and BeginConversation() may both read the same mark, and the counter keeps it to one
// report. For example, a first mark of 5 is only noted, a later 6 returns true, and a second look
// at 6 returns false.
bool DeviceLink::NoteMark(const ChangeMark& mark) {
  std::lock_guard lock(sharedMutex_);
  if (!markKnown_) {
    markKnown_ = true;
    markSeen_ = mark.counter;
    return false;
  }
  // This link's own changes were seen before they were written.
  if (mark.counter <= markSeen_) return false;
  markSeen_ = mark.counter;
  return true;
}

void DeviceLink::MarkRewritten(const std::string& markName) {
  KeyboardLockFiles files;
  {
    std::lock_guard lock(sharedMutex_);
    files = sharedFiles_;
  }
  // The watch covers the whole lock folder, so names other than this keyboard's mark are passed
  // over.
  if (files.Empty() || files.mark.filename() != markName) return;
  if (NoteMark(ReadChangeMark(files.mark))) ReportChangedElsewhere();
}

void DeviceLink::ReportChangedElsewhere() {
  std::function<void()> report;
  {
    std::lock_guard lock(sharedMutex_);
    // Copied out so that the callback runs without sharedMutex_ and may take its time or call back
    // into the link.
    report = changedElsewhere_;
  }
  if (report) report();
}

void DeviceLink::WatchOtherPrograms(std::function<void()> changed) {
  {
    std::lock_guard lock(sharedMutex_);
    changedElsewhere_ = std::move(changed);
  }
  markWatch_ = ChangeMarkWatch::Start(KeyboardLockFolder(), [this](const std::string& name) { MarkRewritten(name); });
}


std::unique_lock<ConversationLock> DeviceLink::AwaitConversation(const std::stop_token& stop) {
  if (!conversationLock_.LockUnlessStopped(stop)) return std::unique_lock<ConversationLock>(conversationLock_, std::defer_lock);
  // The lock is already held here and adopt_lock only hands over its release. After a stop, the
  // deferred lock above owns nothing, which callers see from owns_lock().
  return std::unique_lock<ConversationLock>(conversationLock_, std::adopt_lock);
}

Report DeviceLink::ToReport(const std::uint8_t* request, std::size_t length) {
  Report report{};
  std::copy_n(request, std::min(length, kReportSize), report.begin());
  return report;
}

DeviceLink::Header DeviceLink::HeaderOf(const std::uint8_t* report) {
  Header h{};
  std::copy_n(report, h.size(), h.begin());
  return h;
}

bool DeviceLink::WriteWhole(const Report& report) {
  return device_.Write(report.data(), report.size(), nullptr, writeTimeoutMs_);
}

void DeviceLink::DropStaleReports() {
  // Bounded, so that a device that floods the node cannot keep us here.
  Report scratch{};
  for (int i = 0; i < 64 && device_.Read(scratch.data(), scratch.size(), nullptr, 0); ++i) {
  }
}

bool DeviceLink::IsStraggler(const Header& sent, const std::uint8_t* reply) const {
  const Header h = HeaderOf(reply);
  // Checked first because a retry has the same header as the attempt that timed out: a late reply
  // to attempt 1 is accepted during attempt 2.
  if (h == sent) return false;
  return std::find(unanswered_.begin(), unanswered_.begin() + static_cast<std::ptrdiff_t>(unansweredCount_),
                   h) != unanswered_.begin() + static_cast<std::ptrdiff_t>(unansweredCount_);
}

void DeviceLink::RememberUnanswered(const Header& sent) {
  const auto end = unanswered_.begin() + static_cast<std::ptrdiff_t>(unansweredCount_);
  if (std::find(unanswered_.begin(), end, sent) != end) return;
  unanswered_[unansweredNext_] = sent;
  // A ring: with 8 slots, index 7 is followed by 0, so a ninth distinct header replaces the oldest
  // while the count stays at 8.
  unansweredNext_ = (unansweredNext_ + 1) % unanswered_.size();
  unansweredCount_ = std::min(unansweredCount_ + 1, unanswered_.size());
}

bool DeviceLink::ReadReply(const Header& sent, std::uint8_t* reply, std::size_t replyLength, std::size_t& got) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs_);
  for (;;) {
    // Each read gets only what is left of the attempt, so rejected reports do not extend it.
    // Rounding up turns 0.4 ms into 1 rather than 0, and a passed deadline becomes 0, not a
    // negative timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A timed-out read is over when Read() returns, so a late reply cannot
    // land in the buffer.
    if (!device_.Read(reply, replyLength, &got, static_cast<int>(std::max<long long>(left, 0)))) return false;
    // A reply shorter than a header cannot be compared and is accepted on its length alone.
    if (got == replyLength && (replyLength < packet::Status || !IsStraggler(sent, reply))) return true;
  }
}

DeviceResult DeviceLink::Exchange(const std::uint8_t* request, std::size_t requestLength,
                                  std::uint8_t* reply, std::size_t replyLength, std::size_t* bytesRead,
                                  int attempts) {
  if (bytesRead) *bytesRead = 0;
  if (!Connected() || refused_.load()) return result::NoReply;
  const Report report = ToReport(request, requestLength);
  const Header sent = HeaderOf(report.data());

  std::lock_guard lock(linkLock_);
  // Attempts are clamped, so 0 still makes one and 9 makes four. Only a missing reply is retried;
  // a failed write ends the exchange. At the default read timeout, four silent attempts take about
  // 4 x 300 = 1200 ms, with linkLock_ held throughout.
  for (int attempt = 0; attempt < std::clamp(attempts, 1, kMaxAttempts); ++attempt) {
    DropStaleReports();
    if (!WriteWhole(report)) return result::WriteFailed;
    std::size_t got = 0;
    if (ReadReply(sent, reply, replyLength, got)) {
      if (bytesRead) *bytesRead = got;
      return result::Success;
    }
    RememberUnanswered(sent);
  }
  return result::NoReply;
}

DeviceResult DeviceLink::SendWithoutReply(const std::uint8_t* request, std::size_t requestLength) {
  if (!Connected() || refused_.load()) return result::NoReply;
  const Report report = ToReport(request, requestLength);
  std::lock_guard lock(linkLock_);
  // The write's own outcome, true or false, is the result here.
  return WriteWhole(report) ? result::Success : result::NoReply;
}

DeviceResult DeviceLink::Command(const CommandPacket& packet, Report& reply, int attempts) {
  reply.fill(0);
  // Noted before the exchange and whatever its result, since a write whose reply was lost may
  // still have changed the keyboard.
  if (ChangesKeyboard(packet.bytes[packet::Command]) && Connected()) changedInConversation_ = true;
  const DeviceResult r =
      Exchange(packet.bytes.data(), packet.bytes.size(), reply.data(), reply.size(), nullptr, attempts);
  return CommandResult(r, reply);
}

DeviceResult CommandResult(DeviceResult exchangeResult, const Report& reply) {
  // Must come first: after a failed exchange the reply may still be all zeros, and a zero status
  // byte would pass for Success.
  if (exchangeResult != result::Success) return exchangeResult;
  if (reply[packet::Status] == 0xFF) return result::RefusedFF;
  if (reply[packet::Status] == 0xFE) return result::RefusedFE;
  return result::Success;
}

}  // namespace tolvaren
