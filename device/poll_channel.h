#pragma once
// Blocking reads and writes on a file descriptor with a timeout, which another
// thread can cut short at once: every wait polls the descriptor together with
// an eventfd that cancel() signals.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "device/hid_backend.h"

namespace tolvaren {

// The calls a PollChannel makes on its descriptor once poll() has said it is
// ready: the system's read() and write() unless a test puts in what a node
// does only in a race, such as a report that another reader took first.
class DescriptorIo {
 public:
  virtual ~DescriptorIo() = default;
  // As ::read() and ::write(): the bytes moved, or -1 with errno set.
  virtual ssize_t read(int fd, std::uint8_t* buffer, std::size_t length) = 0;
  virtual ssize_t write(int fd, const std::uint8_t* buffer, std::size_t length) = 0;
};

class PollChannel {
 public:
  // Takes ownership of fd, which should be non-blocking.
  explicit PollChannel(int fd, std::unique_ptr<DescriptorIo> io = nullptr);
  ~PollChannel();
  PollChannel(const PollChannel&) = delete;
  PollChannel& operator=(const PollChannel&) = delete;

  bool valid() const { return fd_ >= 0 && wake_ >= 0; }
  int fd() const { return fd_; }

  // One read() or write() call once the descriptor is ready; a read that
  // returns end of file, or a hang-up, is Failed. A call that finds nothing
  // after all (EAGAIN, EINTR) waits again, until the same deadline.
  IoResult read(std::uint8_t* buffer, std::size_t length, int timeoutMs);
  IoResult write(const std::uint8_t* buffer, std::size_t length, int timeoutMs);
  // Makes the current and every later call return Cancelled.
  void cancel();

 private:
  using Clock = std::chrono::steady_clock;
  using Deadline = std::optional<Clock::time_point>;  // none: wait for ever
  static Deadline deadlineAfter(int timeoutMs);
  static bool passed(Deadline deadline) { return deadline && Clock::now() >= *deadline; }
  IoStatus waitFor(short events, Deadline deadline);

  int fd_;
  int wake_;
  std::unique_ptr<DescriptorIo> io_;
};

}  // namespace tolvaren
