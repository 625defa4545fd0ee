#pragma once
// What the device threads and the user interface share about the keyboard's
// presence, one instance for the whole run. Every member is safe to read and
// write from any thread. The connected flag itself is the DeviceLink's.

#include <atomic>
#include <cstddef>

#include "device/active_profile_cache.h"

namespace tolvaren {

// The tray icons the device threads ask for (icon resource numbers).
enum TrayIcon : int {
  kTrayIconAbsent = 128,
  kTrayIconPresent = 141,
  kTrayIconAlternate = 142,  // while the keyboard signals 0x1811 and not yet 0x1810
};

struct PresenceState {
  // Connected or not, as last handled by the connection notice; the Open
  // command reads it.
  std::atomic<bool> lastNotifiedConnected{false};
  // While clear, the first connection opens the main window. Set at start by
  // "/Start", by the first connection notice, and when the keyboard is absent
  // at the first search.
  std::atomic<bool> autoOpenDone{false};
  // Set once the presence monitor's first search has been told (connected
  // or not): from then on lastNotifiedConnected says whether a keyboard is there.
  std::atomic<bool> firstSearchDone{false};
  ActiveProfileCache activeProfile;
  // Bytes of macro memory in the keyboard (DeviceInfoBlock byte 11 x 128),
  // read at each connection; 0 until then.
  std::atomic<std::size_t> macroCapacity{0};
  // The icon chosen by the last connection notice.
  std::atomic<int> connectionIcon{kTrayIconAbsent};
  // One tray-icon change at a time (taken and cleared by TrayIconRequests).
  std::atomic<bool> trayIconBusy{false};
};

}  // namespace tolvaren
