#include "device/device_link.h"

#include <algorithm>

namespace tolvaren {

DeviceLink::DeviceLink(std::shared_ptr<HidBackend> backend) : device_(std::move(backend)) {}

Report DeviceLink::toReport(const std::uint8_t* request, std::size_t length) {
  Report report{};
  std::copy_n(request, std::min(length, kReportSize), report.begin());
  return report;
}

DeviceResult DeviceLink::exchange(const std::uint8_t* request, std::size_t requestLength,
                                  std::uint8_t* reply, std::size_t replyLength, std::size_t* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  if (!connected()) return result::NoReply;
  const Report report = toReport(request, requestLength);

  std::lock_guard lock(linkLock_);
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    if (!device_.write(report.data(), report.size(), nullptr, kWriteTimeoutMs)) return result::WriteFailed;
    // A timed-out read is over when read() returns, so a late reply cannot
    // land in the buffer; the next attempt takes whichever reply comes next.
    std::size_t got = 0;
    if (device_.read(reply, replyLength, &got, kReadTimeoutMs)) {
      if (bytesRead) *bytesRead = got;
      return result::Success;
    }
  }
  return result::NoReply;
}

DeviceResult DeviceLink::sendWithoutReply(const std::uint8_t* request, std::size_t requestLength) {
  if (!connected()) return result::NoReply;
  const Report report = toReport(request, requestLength);
  std::lock_guard lock(linkLock_);
  // The write's own outcome, true or false, is the result here.
  return device_.write(report.data(), report.size(), nullptr, kWriteTimeoutMs) ? result::Success
                                                                               : result::NoReply;
}

DeviceResult DeviceLink::command(const CommandPacket& packet, Report& reply) {
  reply.fill(0);
  const DeviceResult r = exchange(packet.bytes.data(), packet.bytes.size(), reply.data(), reply.size());
  return commandResult(r, reply);
}

DeviceResult commandResult(DeviceResult exchangeResult, const Report& reply) {
  if (exchangeResult != result::Success) return exchangeResult;
  if (reply[packet::Status] == 0xFF) return result::RefusedFF;
  if (reply[packet::Status] == 0xFE) return result::RefusedFE;
  return result::Success;
}

}  // namespace tolvaren
