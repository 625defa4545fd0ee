#include "device/device_link.h"

#include <algorithm>
#include <chrono>

namespace tolvaren {

DeviceLink::DeviceLink(std::shared_ptr<HidBackend> backend) : device_(std::move(backend)) {
  device_.SetReplaceLock(&linkLock_);
}

void ConversationLock::lock() {
  std::unique_lock lock(mutex_);
  free_.wait(lock, [&] { return !held_; });
  held_ = true;
}

bool ConversationLock::try_lock() {
  std::lock_guard lock(mutex_);
  if (held_) return false;
  held_ = true;
  return true;
}

void ConversationLock::unlock() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  free_.notify_all();
}

bool ConversationLock::LockUnlessStopped(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  if (!free_.wait(lock, stop, [&] { return !held_; })) return false;
  held_ = true;
  return true;
}

std::unique_lock<ConversationLock> DeviceLink::AwaitConversation(const std::stop_token& stop) {
  if (!conversationLock_.LockUnlessStopped(stop)) return std::unique_lock<ConversationLock>(conversationLock_, std::defer_lock);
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
  if (h == sent) return false;
  return std::find(unanswered_.begin(), unanswered_.begin() + static_cast<std::ptrdiff_t>(unansweredCount_),
                   h) != unanswered_.begin() + static_cast<std::ptrdiff_t>(unansweredCount_);
}

void DeviceLink::RememberUnanswered(const Header& sent) {
  const auto end = unanswered_.begin() + static_cast<std::ptrdiff_t>(unansweredCount_);
  if (std::find(unanswered_.begin(), end, sent) != end) return;
  unanswered_[unansweredNext_] = sent;
  unansweredNext_ = (unansweredNext_ + 1) % unanswered_.size();
  unansweredCount_ = std::min(unansweredCount_ + 1, unanswered_.size());
}

bool DeviceLink::ReadReply(const Header& sent, std::uint8_t* reply, std::size_t replyLength, std::size_t& got) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs_);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A timed-out read is over when Read() returns, so a late reply cannot
    // land in the buffer.
    if (!device_.Read(reply, replyLength, &got, static_cast<int>(std::max<long long>(left, 0)))) return false;
    if (got == replyLength && (replyLength < packet::Status || !IsStraggler(sent, reply))) return true;
  }
}

DeviceResult DeviceLink::Exchange(const std::uint8_t* request, std::size_t requestLength,
                                  std::uint8_t* reply, std::size_t replyLength, std::size_t* bytesRead,
                                  int attempts) {
  if (bytesRead) *bytesRead = 0;
  if (!Connected()) return result::NoReply;
  const Report report = ToReport(request, requestLength);
  const Header sent = HeaderOf(report.data());

  std::lock_guard lock(linkLock_);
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
  if (!Connected()) return result::NoReply;
  const Report report = ToReport(request, requestLength);
  std::lock_guard lock(linkLock_);
  // The write's own outcome, true or false, is the result here.
  return WriteWhole(report) ? result::Success : result::NoReply;
}

DeviceResult DeviceLink::Command(const CommandPacket& packet, Report& reply, int attempts) {
  reply.fill(0);
  const DeviceResult r =
      Exchange(packet.bytes.data(), packet.bytes.size(), reply.data(), reply.size(), nullptr, attempts);
  return CommandResult(r, reply);
}

DeviceResult CommandResult(DeviceResult exchangeResult, const Report& reply) {
  if (exchangeResult != result::Success) return exchangeResult;
  if (reply[packet::Status] == 0xFF) return result::RefusedFF;
  if (reply[packet::Status] == 0xFE) return result::RefusedFE;
  return result::Success;
}

}  // namespace tolvaren
