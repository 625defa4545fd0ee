#pragma once
// Blocking reads and writes on a file descriptor with a timeout, which another
// thread can cut short at once: every wait polls the descriptor together with
// an eventfd that Cancel() signals.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "device/hid_backend.h"

namespace tolvaren {

class PollChannel {
 public:
  explicit PollChannel(int fd);  // takes ownership of fd
  ~PollChannel();
  PollChannel(const PollChannel&) = delete;
  PollChannel& operator=(const PollChannel&) = delete;

  bool Valid() const { return fd_ >= 0 && wake_ >= 0; }
  int Fd() const { return fd_; }

  // One Read() or Write() call once the descriptor is ready; a read that
  // returns end of file, or a hang-up, is Failed.
  IoResult Read(std::uint8_t* buffer, std::size_t length, int timeoutMs);
  IoResult Write(const std::uint8_t* buffer, std::size_t length, int timeoutMs);
  // Makes the current and every later call return Cancelled.
  void Cancel();

 private:
  using Clock = std::chrono::steady_clock;
  using Deadline = std::optional<Clock::time_point>;  // none: wait for ever
  static Deadline DeadlineAfter(int timeoutMs);
  IoStatus WaitFor(short events, Deadline deadline);

  int fd_;
  int wake_;
};

}  // namespace tolvaren
