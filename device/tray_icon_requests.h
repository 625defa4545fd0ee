#pragma once
// The tray-icon requests of the device threads, one at a time through the
// shared busy flag, so that a restore never races the connection notice's
// choice of icon.

#include <stop_token>

#include "device/presence_port.h"
#include "device/presence_state.h"

namespace tolvaren {

class TrayIconRequests {
 public:
  TrayIconRequests(PresenceState& state, PresenceHooks hooks) : state_(state), hooks_(hooks) {}

  // Shows the icon and remembers it as the connection icon.
  void ConnectionIcon(int icon, std::stop_token stop);
  // Shows 142.
  void AlternateIcon(std::stop_token stop);
  // Shows the remembered connection icon again.
  void Restore(std::stop_token stop);

 private:
  // Takes the busy flag in steps of 1 ms; false when stop came first.
  bool Take(const std::stop_token& stop);
  void Release();

  PresenceState& state_;
  PresenceHooks hooks_;
};

}  // namespace tolvaren
