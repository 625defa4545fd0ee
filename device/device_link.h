#pragma once
// The link to the keyboard's command interface: the connected flag, the
// LinkLock that makes each exchange atomic, the ConversationLock that makes a
// whole conversation (a job, a connection's reads) the only one on the link,
// and the device it runs on.

#include <array>
#include <atomic>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>

#include "device/command_packet.h"
#include "device/hid_device.h"
#include "device/result_codes.h"

namespace tolvaren {

// Held for a whole conversation on the link (Lockable, for std::unique_lock);
// a waiter can give up when its thread is asked to stop.
class ConversationLock {
 public:
  void lock();
  bool try_lock();
  void unlock();
  // Takes it once free; false, without it, once stop is requested first.
  bool LockUnlessStopped(const std::stop_token& stop);

 private:
  std::mutex mutex_;
  std::condition_variable_any free_;
  bool held_ = false;
};

class DeviceLink {
 public:
  static constexpr int kWriteTimeoutMs = 1000;
  static constexpr int kReadTimeoutMs = 300;
  static constexpr int kMaxAttempts = 4;

  // Without a backend the device uses the process-wide default.
  explicit DeviceLink(std::shared_ptr<HidBackend> backend = nullptr);

  HidDevice& Device() { return device_; }
  // Shorter waits for tests that make a keyboard fail at every exchange.
  void SetTimeouts(int writeMs, int readMs) {
    writeTimeoutMs_ = writeMs;
    readTimeoutMs_ = readMs;
  }
  // Held for each whole exchange; never take another lock while holding it.
  // The device replaces its connection under it too.
  std::mutex& LinkLock() { return linkLock_; }
  // Held for a whole conversation by the one thread making it (the device
  // job queue's worker for each job, the presence monitor for its
  // connection reads), so that nothing else lands between a BeginTransfer
  // and its EndTransfer. Taken before the LinkLock, never while holding it.
  ConversationLock& Conversation() { return conversationLock_; }
  // Waits for the conversation; nothing (and no lock) once stop is requested.
  std::unique_lock<ConversationLock> AwaitConversation(const std::stop_token& stop);

  bool Connected() const { return connected_.load(std::memory_order_acquire); }
  void SetConnected(bool connected) { connected_.store(connected, std::memory_order_release); }

  // Writes the request (first 64 bytes, zero-padded) and reads one reply of
  // replyLength bytes, up to kMaxAttempts times. Input reports left over from
  // earlier requests are dropped before each write; a report shorter than
  // replyLength, or one that echoes the header of a request given up on
  // earlier, is not the reply and the read goes on until the attempt's
  // deadline. Success once the reply is read; WriteFailed when a write fails
  // or goes out short; NoReply when not connected or no reply came.
  DeviceResult Exchange(const std::uint8_t* request, std::size_t requestLength, std::uint8_t* reply,
                        std::size_t replyLength, std::size_t* bytesRead = nullptr, int attempts = kMaxAttempts);
  // Writes the request once and reads nothing: NoReply when not connected,
  // else Success when the write went out and NoReply when it did not.
  DeviceResult SendWithoutReply(const std::uint8_t* request, std::size_t requestLength);

  // Exchanges a framed command and applies the command-result rule to its
  // reply; attempts below kMaxAttempts give up sooner (a send cut short).
  DeviceResult Command(const CommandPacket& packet, Report& reply, int attempts = kMaxAttempts);

 private:
  static Report ToReport(const std::uint8_t* request, std::size_t length);
  using Header = std::array<std::uint8_t, packet::Status>;
  static Header HeaderOf(const std::uint8_t* report);
  bool WriteWhole(const Report& report);
  void DropStaleReports();
  bool ReadReply(const Header& sent, std::uint8_t* reply, std::size_t replyLength, std::size_t& got);
  bool IsStraggler(const Header& sent, const std::uint8_t* reply) const;
  void RememberUnanswered(const Header& sent);

  std::mutex linkLock_;
  ConversationLock conversationLock_;
  HidDevice device_;
  std::atomic<bool> connected_{false};
  int writeTimeoutMs_ = kWriteTimeoutMs;
  int readTimeoutMs_ = kReadTimeoutMs;
  // Headers of requests whose read timed out: a keyboard that answers late
  // may still send their replies, and those must not pass for a later
  // command's. Guarded by the LinkLock.
  std::array<Header, 8> unanswered_{};
  std::size_t unansweredCount_ = 0, unansweredNext_ = 0;
};

// The result of a command: the exchange's result when it is not Success,
// else RefusedFF / RefusedFE by the reply's status byte, else Success.
DeviceResult CommandResult(DeviceResult exchangeResult, const Report& reply);

}  // namespace tolvaren
