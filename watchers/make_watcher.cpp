/*
 * Picks the foreground watcher for a desktop: candidate kinds are built and started in order, and
 * the first that starts is handed to the caller.
 */
#include "watchers/make_watcher.h"

#include "watchers/bus_fed_watcher.h"
#include "watchers/sway_ipc_watcher.h"
#include "watchers/x11_watcher.h"

namespace tolvaren {

std::unique_ptr<ForegroundWatcher> MakeWatcher(WatcherKind kind) {
  switch (kind) {
    case WatcherKind::SwayIpc: return std::make_unique<SwayIpcWatcher>();
    case WatcherKind::Bus: return std::make_unique<BusFedWatcher>();
    case WatcherKind::X11: return std::make_unique<X11Watcher>();
  }
  return nullptr;
}

std::unique_ptr<ForegroundWatcher> StartDesktopWatcher(ForegroundListener& listener,
                                                       const DesktopEnvironment& environment) {
  for (const WatcherKind kind : WatcherCandidates(environment)) {
    auto watcher = MakeWatcher(kind);
    // A watcher that fails to start is destroyed before the next is tried.
    if (watcher && watcher->Start(listener)) return watcher;
  }
  return nullptr;
}

}  // namespace tolvaren
