#include "device/tray_icon_requests.h"

#include <chrono>
#include <thread>

namespace tolvaren {

bool TrayIconRequests::Take(const std::stop_token& stop) {
  while (state_.trayIconBusy.exchange(true, std::memory_order_acquire)) {
    if (stop.stop_requested()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void TrayIconRequests::Release() { state_.trayIconBusy.store(false, std::memory_order_release); }

// Each request is queued while the flag is held, so the queue sees the
// requests in the order the flag was taken.
void TrayIconRequests::ConnectionIcon(int icon, std::stop_token stop) {
  if (!Take(stop)) return;
  state_.connectionIcon.store(icon);
  PresencePort& port = hooks_.port;
  hooks_.ui.Post([&port, icon] { port.ShowConnectionIcon(icon); });
  Release();
}

void TrayIconRequests::AlternateIcon(std::stop_token stop) {
  if (!Take(stop)) return;
  PresencePort& port = hooks_.port;
  hooks_.ui.Post([&port] { port.ShowAlternateIcon(); });
  Release();
}

void TrayIconRequests::Restore(std::stop_token stop) {
  if (!Take(stop)) return;
  const int icon = state_.connectionIcon.load();
  PresencePort& port = hooks_.port;
  hooks_.ui.Post([&port, icon] { port.RestoreConnectionIcon(icon); });
  Release();
}

}  // namespace tolvaren
