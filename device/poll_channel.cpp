#include "device/poll_channel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tolvaren {

namespace {

class SystemIo final : public DescriptorIo {
 public:
  ssize_t Read(int fd, std::uint8_t* buffer, std::size_t length) override { return ::read(fd, buffer, length); }
  ssize_t Write(int fd, const std::uint8_t* buffer, std::size_t length) override {
    return ::write(fd, buffer, length);
  }
};

// Nothing was there after all: another reader took the report, the queue
// filled up again, or a signal came.
bool FoundNothing(int error) { return error == EAGAIN || error == EINTR; }

}  // namespace

PollChannel::PollChannel(int fd, std::unique_ptr<DescriptorIo> io)
    : fd_(fd),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      io_(io ? std::move(io) : std::make_unique<SystemIo>()) {}

PollChannel::~PollChannel() {
  if (fd_ >= 0) ::close(fd_);
  if (wake_ >= 0) ::close(wake_);
}

void PollChannel::Cancel() {
  // The counter is never read back, so the eventfd stays readable for good.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

PollChannel::Deadline PollChannel::DeadlineAfter(int timeoutMs) {
  return timeoutMs < 0 ? Deadline{} : Deadline{Clock::now() + std::chrono::milliseconds(timeoutMs)};
}

IoStatus PollChannel::WaitFor(short events, Deadline deadline) {
  for (;;) {
    int wait = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd fds[2] = {{wake_, POLLIN, 0}, {fd_, events, 0}};
    const int n = ::poll(fds, 2, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoStatus::Failed;
    }
    if (fds[0].revents != 0) return IoStatus::Cancelled;
    if (fds[1].revents & events) return IoStatus::Ok;
    if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return IoStatus::Failed;
    if (n == 0 && wait == 0) return IoStatus::TimedOut;
  }
}

IoResult PollChannel::Read(std::uint8_t* buffer, std::size_t length, int timeoutMs) {
  if (!Valid()) return {IoStatus::Failed, 0};
  // A signal or a reader that came first sends us back to waiting, against
  // the same deadline.
  const Deadline deadline = DeadlineAfter(timeoutMs);
  for (;;) {
    const IoStatus ready = WaitFor(POLLIN, deadline);
    if (ready != IoStatus::Ok) return {ready, 0};
    const ssize_t n = io_->Read(fd_, buffer, length);
    if (n > 0) return {IoStatus::Ok, static_cast<std::size_t>(n)};
    if (n == 0 || !FoundNothing(errno)) return {IoStatus::Failed, 0};
    // Checked here too: a node that keeps saying ready would never let the wait time out.
    if (Passed(deadline)) return {IoStatus::TimedOut, 0};
  }
}

IoResult PollChannel::Write(const std::uint8_t* buffer, std::size_t length, int timeoutMs) {
  if (!Valid()) return {IoStatus::Failed, 0};
  const Deadline deadline = DeadlineAfter(timeoutMs);
  for (;;) {
    const IoStatus ready = WaitFor(POLLOUT, deadline);
    if (ready != IoStatus::Ok) return {ready, 0};
    const ssize_t n = io_->Write(fd_, buffer, length);
    if (n >= 0) return {IoStatus::Ok, static_cast<std::size_t>(n)};
    if (!FoundNothing(errno)) return {IoStatus::Failed, 0};
    if (Passed(deadline)) return {IoStatus::TimedOut, 0};
  }
}

}  // namespace tolvaren
