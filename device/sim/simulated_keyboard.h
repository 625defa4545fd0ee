#pragma once
// The simulated keyboard: a firmware model that holds every memory area of
// the keyboard and answers every command from it, with the faults tests need.
// It is reached through the same HidBackend interface as a real keyboard
// (MakeSimulatedBackend), in this process, or, with a state file, shared by
// every process naming the file. Every member is thread-safe.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/command_packet.h"
#include "device/device_commands.h"
#include "device/hid_backend.h"

namespace tolvaren::sim {

// The interfaces the simulated keyboard shows, like the real one, plus its
// boot keyboard interface, which opens but is not used by the program.
enum class SimInterface { Command, ConsumerControl, BootKeyboard };

inline constexpr const char* kCommandPath = "sim:vid_0c45&pid_5004&mi_01&col01";
inline constexpr const char* kConsumerPath = "sim:vid_0c45&pid_5004&mi_01&col02";
inline constexpr const char* kBootKeyboardPath = "sim:vid_0c45&pid_5004&mi_00";

inline constexpr std::uint8_t kConsumerReportId = 3;
inline constexpr std::uint8_t kStatusAccepted = 0x00;
inline constexpr std::uint8_t kStatusRefused = 0xFF;

// Event codes the keyboard sends on its consumer-control interface.
namespace event {
inline constexpr std::uint16_t ProfileChanged = 0x0401;
inline constexpr std::uint16_t AlternateIcon = 0x1811;
inline constexpr std::uint16_t RestoreIcon = 0x1810;
}  // namespace event

std::span<const std::uint8_t> ReportDescriptorOf(SimInterface which);

// Reports waiting for one open connection, with a cancel that wakes its waiters.
class InputQueue {
 public:
  void Push(std::vector<std::uint8_t> report);
  void Kill();    // unplugged: every wait fails
  void Cancel();  // closed: every wait returns Cancelled
  IoResult Pop(std::uint8_t* buffer, std::size_t length, int timeoutMs);
  // Waits out a write that never completes; Cancelled or Failed when cut short.
  IoStatus Stall(int timeoutMs);
  // Waits the time a reply takes; Ok, or Cancelled or Failed when cut short.
  IoStatus Delay(std::chrono::milliseconds time);
  // Ok while open and plugged in, else Cancelled or Failed.
  IoStatus State();

 private:
  template <typename Ready>
  bool WaitUntil(std::unique_lock<std::mutex>& lock, int timeoutMs, Ready ready);

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::vector<std::uint8_t>> reports_;
  bool cancelled_ = false;
  bool dead_ = false;
};

struct LoggedPacket {
  Report bytes;
  std::chrono::steady_clock::time_point received;
};

// How a write fault spoils a write the keyboard acknowledges.
enum class WriteFault {
  Drop,     // nothing is stored
  Corrupt,  // stored with its first data byte inverted
};

// The environment variable that gives every simulated keyboard a reply time
// in milliseconds (as a real keyboard on its USB interrupt pipe takes).
inline constexpr char kLatencyVariable[] = "TOLVAREN_SIM_LATENCY_MS";
// The environment variable that spoils one write of every simulated keyboard
// made while it is set, as SpoilWrite does: "COMMAND NTH drop" or
// "COMMAND NTH corrupt", COMMAND the command byte in decimal (8: key map).
// How end-to-end tests of the command line make a keyboard lose a write.
inline constexpr char kSpoilWriteVariable[] = "TOLVAREN_SIM_SPOIL_WRITE";

// The memory areas, in the order of the state file.
enum class MemoryArea { DeviceInfo, ProfileParams, KeyMaps, DefaultMatrix, KeyColors, Macro };

class SimulatedKeyboard {
 public:
  static constexpr std::uint8_t kDefaultMacroUnits = 0x40;
  // The packet log keeps at most this many packets (the oldest go first), so
  // a long demo session does not grow without end.
  static constexpr std::size_t kLogLimit = 100000;

  SimulatedKeyboard();

  // --- memory ---
  std::vector<std::uint8_t> Area(MemoryArea which) const;
  // Replaces the start of an area (the rest stays); the macro capacity
  // follows DeviceInfoBlock byte 11.
  void SetArea(MemoryArea which, std::span<const std::uint8_t> bytes);
  DeviceInfoBlock DeviceInfo() const;
  void SetMacroCapacityUnits(std::uint8_t units);
  void SetDefaultMatrix(const KeyMapPage& matrix);

  // --- firmware ---
  // Takes one output report of the command interface; the reply, or nothing
  // when the keyboard stays silent. Every request lands in the packet log.
  std::optional<Report> Receive(std::span<const std::uint8_t> request);
  bool BootModeRequested() const;

  // --- timing ---
  // Every reply takes this long (0: at once). Starts from TOLVAREN_SIM_LATENCY_MS.
  void SetReplyLatency(std::chrono::milliseconds latency);
  std::chrono::milliseconds ReplyLatency() const;

  // --- faults ---
  void StaySilentFor(int requests);
  // The nth write with this command byte from now (1 = the next) is
  // acknowledged as accepted but spoilt as the fault says.
  void SpoilWrite(DeviceCommand command, int nth, WriteFault fault);
  // The k-th request from now (1 = the next) is answered with this status
  // byte and no data (0xFF, 0xFE: refused).
  void AnswerWithStatus(int k, std::uint8_t status);
  // The k-th request from now is answered with only the first `length` bytes
  // of its reply.
  void AnswerShort(int k, std::size_t length);
  // The reply to the k-th request from now is held back and sent only when
  // the next request arrives, ahead of that one's reply: a keyboard that
  // answers after the reader has given up.
  void AnswerLate(int k);
  // The k-th request from now unplugs the keyboard as it arrives (it is not
  // answered); from the k-th request on, nothing is answered any more.
  void UnplugAtRequest(int k);
  void GoSilentAtRequest(int k);
  // While set, writes to the command interface move only half the report and
  // the keyboard sees nothing of it.
  void SetWritesShort(bool shortWrites);
  bool WritesShort() const;
  // While set, writes to the keyboard never complete (the writer times out).
  void SetWritesStall(bool stall);
  bool WritesStall() const;
  // Writes started on the command interface, stalled ones included.
  std::size_t WriteAttempts() const;
  void NoteWriteAttempt();
  // While set, opening an interface is refused as a permission problem.
  void SetOpenDenied(bool denied);
  bool OpenDenied() const;
  void Unplug();
  // Plugged in again, with the unplug and silence above cleared.
  void Plug();
  bool PluggedIn() const;

  // --- presence, as the backend reports it ---
  // Rises at every plug, unplug and change of the open permission (as the
  // device manager reports a node coming, going or changing).
  std::uint64_t PresenceGeneration() const;
  // Waits until the generation differs from seen, WakePresenceWaiters() was
  // called with woken set, or the time ran out; the generation now.
  std::uint64_t WaitForPresenceChange(std::uint64_t seen, int timeoutMs, const std::atomic<bool>& woken);
  void WakePresenceWaiters();
  // The device manager reports the node as changed while nothing a program
  // sees did (as when it applies its rules again): the generation rises.
  void ReportNodeChanged();
  // Threads now blocked in waitForPresenceChange that have seen the latest
  // generation: tests wait for the device threads to have dealt with a change.
  std::size_t SettledPresenceWaiters() const;
  // Which plug-in the node is (0 while unplugged); counts the look.
  std::uint64_t PlugIdentity();
  // Looks at the node (PlugIdentity calls) and listings of the interfaces
  // made through the backend, for tests of how often the program looks.
  std::size_t PresenceChecks() const;
  std::size_t Enumerations() const;
  void NoteEnumeration();
  // Sends the event code on the consumer-control interface to every reader.
  void EmitConsumerEvent(std::uint16_t code);
  // Sends a raw report, report id first, on the consumer-control interface.
  void EmitConsumerReport(std::vector<std::uint8_t> report);

  // --- packet log ---
  std::vector<LoggedPacket> ReceivedPackets() const;
  std::size_t PacketCount() const;
  void ClearLog();

  // --- state file ---
  // The areas back to back: info, params, key maps, default matrix, key
  // colours, macro area. A shorter image keeps the defaults for the rest.
  std::vector<std::uint8_t> StateImage() const;
  void LoadStateImage(std::span<const std::uint8_t> image);
  // Loads the file when it exists, and saves the memory back to it after every
  // change. False when an existing file cannot be read.
  // A change that cannot be saved is refused (status 0xFF) and remembered.
  // The file is one keyboard shared by every process that names it: each
  // conversation loads it again first (ReloadStateFile), under the lock
  // between processes that the file's canonical path (StateFileKey) names.
  bool UseStateFile(const std::string& path);
  // Loads the memory from the state file again, when there is one and it can
  // be read (else the memory stays as it is).
  void ReloadStateFile();
  // The state file's canonical path; empty without one.
  std::string StateFileKey() const;
  bool SaveStateFile() const;
  // Whether a save of the state file has failed since it was chosen.
  bool StateSaveFailed() const;

  // --- connections (used by the backend) ---
  void Attach(SimInterface which, const std::shared_ptr<InputQueue>& queue);
  // Open connections to the interface (tests wait for a reader before sending events).
  std::size_t ReaderCount(SimInterface which) const;
  void Detach(const std::shared_ptr<InputQueue>& queue);

 private:
  std::vector<std::uint8_t>& AreaRef(MemoryArea which);
  const std::vector<std::uint8_t>& AreaRef(MemoryArea which) const;
  void ResizeMacroArea();
  Report Answer(const Report& request, bool& changed);
  // The fault due for this request, if any (counts the request down).
  std::optional<WriteFault> TakeWriteFault(const Report& request);
  bool SaveLocked() const;
  void UnplugLocked();
  bool WriteStateLocked() const;
  void Broadcast(SimInterface which, const std::vector<std::uint8_t>& report);

  mutable std::mutex mutex_;
  std::vector<std::uint8_t> info_, params_, keyMaps_, defaultMatrix_, keyColors_, macro_;
  std::vector<LoggedPacket> log_;
  std::uint64_t requestCount_ = 0;
  int silentFor_ = 0;
  struct ReplyFault {
    std::optional<std::uint8_t> status;  // answered with this status and no data
    std::size_t length = kReportSize;
    bool late = false;
  };
  ReplyFault& FaultOf(int k);
  std::map<std::uint64_t, ReplyFault> replyFaults_;  // by request number
  std::optional<std::vector<std::uint8_t>> heldReply_;
  bool writesShort_ = false;
  std::uint64_t unplugAt_ = 0, silentFrom_ = 0;  // request numbers; 0: never
  bool writesStall_ = false;
  std::chrono::milliseconds latency_{0};
  struct SpoiltWrite {
    std::uint8_t command;
    int remaining;  // writes of the command still to pass first
    WriteFault fault;
  };
  std::vector<SpoiltWrite> spoiltWrites_;
  std::size_t writeAttempts_ = 0;
  bool openDenied_ = false;
  bool plugged_ = true;
  std::uint64_t presenceGeneration_ = 0;
  std::uint64_t plugIdentity_ = 1;
  std::condition_variable presenceChanged_;
  std::vector<std::uint64_t> waitersSeen_;  // the generation each blocked waiter has seen
  std::atomic<std::size_t> presenceChecks_{0};
  std::atomic<std::size_t> enumerations_{0};
  bool bootMode_ = false;
  std::string stateFile_;
  std::string stateFileKey_;
  mutable bool stateSaveFailed_ = false;
  std::vector<std::pair<SimInterface, std::weak_ptr<InputQueue>>> readers_;
};

// Whether the backend reports the keyboard coming and going (as a running
// device manager does) or leaves the program to poll.
enum class SimPresence { Events, Polling };

// The backend through which HidDevice reaches the simulated keyboard.
std::shared_ptr<HidBackend> MakeSimulatedBackend(std::shared_ptr<SimulatedKeyboard> keyboard,
                                                 SimPresence presence = SimPresence::Events);

}  // namespace tolvaren::sim
