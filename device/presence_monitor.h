#pragma once
// The presence monitor: a thread that finds the keyboard's command interface,
// opens it into the DeviceLink, keeps it open while it is there, and runs the
// connection notice whenever the keyboard comes or goes. It looks again when
// the platform reports an interface coming or going; where it cannot, it
// checks every 100 ms, without USB traffic, that the node still exists, and
// searches every second while the keyboard is away.
//
// Its conversations on the link (opening the keyboard, the connection reads)
// hold the link's ConversationLock, so that they wait for a job of the device
// job queue to end rather than land inside its transfer.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stop_token>

#include "device/device_commands.h"
#include "device/device_link.h"
#include "device/presence_port.h"
#include "device/presence_state.h"
#include "device/tray_icon_requests.h"
#include "device/worker_thread.h"

namespace tolvaren {

// The language text shown when the default matrix cannot be read.
inline constexpr std::string_view kDefaultMatrixPromptKey = "MAIN_DEFAULT_MATRIX_PROMPT";

class PresenceMonitor {
 public:
  // When polling:
  static constexpr int kWatchIntervalMs = 100;    // existence check while connected
  static constexpr int kSearchIntervalMs = 1000;  // search while absent
  static constexpr int kStartDelayMs = 10;        // when auto-open was done before the start

  PresenceMonitor(DeviceLink& link, PresenceState& state, PresenceHooks hooks);
  PresenceMonitor(const PresenceMonitor&) = delete;
  PresenceMonitor& operator=(const PresenceMonitor&) = delete;

  void Start() { worker_.Start([this](std::stop_token stop) { Run(stop); }); }
  // Ends the thread and waits for it: a wait, an exchange of its own or a
  // call waiting for the user interface is cut short at once. The command
  // interface is closed and the link left not connected, unless another
  // conversation (a job) holds the link then: its owner closes it. Never
  // call it from a task the monitor is waiting for; calling it twice is
  // harmless.
  void Stop() { worker_.Stop(); }
  // False before Start(), after Stop(), and once the thread ended because the
  // HID interfaces could not be listed.
  bool Running() const { return worker_.Running(); }

 private:
  void Run(std::stop_token stop);
  bool Probe(const std::stop_token& stop);  // false when the interfaces could not be listed
  // One search for the command interface; false when listing failed.
  bool Search(const std::stop_token& stop);
  void ConnectionNotice(bool connected, const std::stop_token& stop);

  // The monitor's turn on the link: the ConversationLock, marked so that a
  // stop closes the device only to cut short an exchange of the monitor's own.
  class Turn {
   public:
    Turn(PresenceMonitor& monitor, const std::stop_token& stop);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    // False when the stop came first: nothing may be said to the keyboard.
    explicit operator bool() const { return lock_.owns_lock(); }

   private:
    PresenceMonitor& monitor_;
    std::unique_lock<ConversationLock> lock_;
  };

  DeviceLink& link_;
  DeviceCommands commands_;
  PresenceState& state_;
  PresenceHooks hooks_;
  TrayIconRequests tray_;
  bool permissionReported_ = false;  // for the keyboard now plugged in
  // The node opened into the link (HidBackend::NodeIdentity): another node
  // under the same name is another connection.
  std::uint64_t connectedNode_ = 0;
  std::atomic<bool> inConversation_{false};
  WorkerThread worker_;  // last: stops before the members it uses go
};

}  // namespace tolvaren
