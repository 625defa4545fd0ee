#pragma once
// Blocking reads and writes on a file descriptor with a timeout, which another
// thread can cut short at once: every wait polls the descriptor together with
// an eventfd that Cancel() signals.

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
  virtual ssize_t Read(int fd, std::uint8_t* buffer, std::size_t length) = 0;
  virtual ssize_t Write(int fd, const std::uint8_t* buffer, std::size_t length) = 0;
};

class PollChannel {
 public:
  // Takes ownership of fd, which should be non-blocking.
  explicit PollChannel(int fd, std::unique_ptr<DescriptorIo> io = nullptr);
  ~PollChannel();
  PollChannel(const PollChannel&) = delete;
  PollChannel& operator=(const PollChannel&) = delete;

  bool Valid() const { return fd_ >= 0 && wake_ >= 0; }
  int Fd() const { return fd_; }

  // One Read() or Write() call once the descriptor is ready; a read that
  // returns end of file, or a hang-up, is Failed. A call that finds nothing
  // after all (EAGAIN, EINTR) waits again, until the same deadline.
  IoResult Read(std::uint8_t* buffer, std::size_t length, int timeoutMs);
  IoResult Write(const std::uint8_t* buffer, std::size_t length, int timeoutMs);
  // Makes the current and every later call return Cancelled.
  void Cancel();

 private:
  using Clock = std::chrono::steady_clock;
  using Deadline = std::optional<Clock::time_point>;  // none: wait for ever
  static Deadline DeadlineAfter(int timeoutMs);
  static bool Passed(Deadline deadline) { return deadline && Clock::now() >= *deadline; }
  IoStatus WaitFor(short events, Deadline deadline);

  int fd_;
  int wake_;
  std::unique_ptr<DescriptorIo> io_;
};

}  // namespace tolvaren
