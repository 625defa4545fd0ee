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
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "device/command_packet.h"
#include "device/hid_device.h"
#include "device/keyboard_lock.h"
#include "device/result_codes.h"

namespace tolvaren {

// What a conversation does at its start and end beyond this process: the
// link's side of the ConversationLock.
class ConversationBoundary {
 public:
  virtual ~ConversationBoundary() = default;
  // False when another process kept the keyboard past the wait.
  virtual bool BeginConversation(const ConversationWait& wait) = 0;
  virtual void EndConversation() = 0;
};

// Held for a whole conversation on the link (Lockable, for std::unique_lock):
// first in this process, then, for a keyboard other processes can reach,
// against them too (the link's lock file). A waiter can give up when its
// thread is asked to stop.
class ConversationLock {
 public:
  explicit ConversationLock(ConversationBoundary& boundary) : boundary_(boundary) {}
  // Waits for other processes up to kGiveUpWaitingAfter; see Granted().
  void lock();
  // Takes it in this process only, for closing the link (nothing is said to
  // the keyboard under it).
  bool try_lock();
  void unlock();
  // Takes it once free; false, without it, once stop is requested first.
  // Other processes are waited for until stop, without a limit.
  bool LockUnlessStopped(const std::stop_token& stop);
  // Takes it with this wait for other processes; see Granted().
  void LockWaiting(const ConversationWait& wait);
  // Whether the conversation held got the keyboard from the other processes
  // (always, for a keyboard no other process can reach). When not, each of
  // its exchanges fails as NoReply, with nothing sent. Read by the holder.
  bool Granted() const { return granted_; }

 private:
  void LockHere();
  void Begin(const ConversationWait& wait);

  ConversationBoundary& boundary_;
  std::mutex mutex_;
  std::condition_variable_any free_;
  bool held_ = false;
  // The holder's: whether the boundary was crossed and whether it let in.
  bool begun_ = false;
  bool granted_ = true;
};

class DeviceLink final : private ConversationBoundary {
 public:
  static constexpr int kWriteTimeoutMs = 1000;
  static constexpr int kReadTimeoutMs = 300;
  static constexpr int kMaxAttempts = 4;

  // Without a backend the device uses the process-wide default.
  explicit DeviceLink(std::shared_ptr<HidBackend> backend = nullptr);
  ~DeviceLink() override;
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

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

  // --- the keyboard shared with the program's other processes ---
  // From now on, `changed` is called (on a thread of the link's, or on the
  // one beginning a conversation) when another process has changed the
  // keyboard of this link's last conversation: its change mark was
  // rewritten, or a conversation found it counted up. The link's own
  // changes are not reported. Set once.
  void WatchOtherPrograms(std::function<void()> changed);
  // Nothing more is reported once this returns.
  void StopWatchingOtherPrograms() { markWatch_.reset(); }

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

  // --- ConversationBoundary, on the conversation's thread ---
  bool BeginConversation(const ConversationWait& wait) override;
  void EndConversation() override;
  // A change mark read: whether it counts a change of another process's
  // not seen yet (the first mark read is only taken note of).
  bool NoteMark(const ChangeMark& mark);
  void MarkRewritten(const std::string& markName);
  void ReportChangedElsewhere();

  std::mutex linkLock_;
  ConversationLock conversationLock_{*this};
  HidDevice device_;
  std::atomic<bool> connected_{false};
  int writeTimeoutMs_ = kWriteTimeoutMs;
  int readTimeoutMs_ = kReadTimeoutMs;
  // Headers of requests whose read timed out: a keyboard that answers late
  // may still send their replies, and those must not pass for a later
  // command's. Guarded by the LinkLock.
  std::array<Header, 8> unanswered_{};
  std::size_t unansweredCount_ = 0, unansweredNext_ = 0;

  // The conversation holder's: the lock between processes of the keyboard
  // the key names.
  std::string sharedKey_;
  std::unique_ptr<KeyboardProcessLock> processLock_;
  // A write command went out in the conversation under way.
  std::atomic<bool> changedInConversation_{false};
  // The conversation under way did not get the keyboard: nothing goes out.
  std::atomic<bool> refused_{false};
  // Guards the files, what was seen of the mark and the report of a change
  // (the watch's thread reads them).
  mutable std::mutex sharedMutex_;
  std::function<void()> changedElsewhere_;
  KeyboardLockFiles sharedFiles_;
  bool markKnown_ = false;
  std::uint64_t markSeen_ = 0;
  std::unique_ptr<ChangeMarkWatch> markWatch_;  // stopped first, in the destructor
};

// The result of a command: the exchange's result when it is not Success,
// else RefusedFF / RefusedFE by the reply's status byte, else Success.
DeviceResult CommandResult(DeviceResult exchangeResult, const Report& reply);

}  // namespace tolvaren
