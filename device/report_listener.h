#pragma once
// The report listener: a thread that finds the keyboard's consumer-control
// interface, reads its input reports on a device of its own (so that its
// endless read never holds up a command exchange), and turns the keyboard's
// event codes into requests to the user interface.

#include <cstdint>
#include <memory>
#include <stop_token>

#include "device/hid_device.h"
#include "device/presence_port.h"
#include "device/presence_state.h"
#include "device/tray_icon_requests.h"
#include "device/worker_thread.h"

namespace tolvaren {

// The keyboard's own event codes (first usage of a consumer-control report).
namespace keyboard_event {
inline constexpr std::uint16_t ProfileChanged = 0x0401;  // reload the device state
inline constexpr std::uint16_t AlternateIcon = 0x1811;   // show icon 142
inline constexpr std::uint16_t RestoreIcon = 0x1810;     // back to the connection icon
}  // namespace keyboard_event

class ReportListener {
 public:
  static constexpr int kSearchIntervalMs = 1000;

  // Without a backend the process-wide default is used.
  ReportListener(PresenceState& state, PresenceHooks hooks, std::shared_ptr<HidBackend> backend = nullptr);
  ReportListener(const ReportListener&) = delete;
  ReportListener& operator=(const ReportListener&) = delete;

  void Start() { worker_.Start([this](std::stop_token stop) { Run(stop); }); }
  // Ends the thread and waits for it; a read in progress is cut short at once.
  void Stop() { worker_.Stop(); }
  // False before Start(), after Stop(), and once listing the interfaces failed.
  bool Running() const { return worker_.Running(); }

 private:
  void Run(std::stop_token stop);
  // Reads reports until a read fails (unplugged, closed).
  void Listen(const std::stop_token& stop);
  void Act(std::uint16_t code, const std::stop_token& stop);

  PresenceHooks hooks_;
  TrayIconRequests tray_;
  HidDevice device_;
  WorkerThread worker_;  // last: stops before the members it uses go
};

}  // namespace tolvaren
