#pragma once
// The two device threads as the main window runs them: the report listener
// and the presence monitor, started in that order during the window's
// initialisation and stopped before the window goes away.

#include <memory>

#include "device/presence_monitor.h"
#include "device/report_listener.h"

namespace tolvaren {

class PresenceThreads {
 public:
  // The link's backend is the process-wide default unless one is given; the
  // listener uses the same one.
  PresenceThreads(DeviceLink& link, PresenceState& state, PresenceHooks hooks,
                  std::shared_ptr<HidBackend> backend = nullptr)
      : listener_(state, hooks, std::move(backend)), monitor_(link, state, hooks) {}

  void Start() {
    listener_.Start();
    monitor_.Start();
  }
  // Call on the user-interface thread before the hooks go away: both threads
  // end at once, whatever they were waiting for.
  void Stop() {
    monitor_.Stop();
    listener_.Stop();
  }

  PresenceMonitor& Monitor() { return monitor_; }
  ReportListener& Listener() { return listener_; }

 private:
  ReportListener listener_;
  PresenceMonitor monitor_;
};

}  // namespace tolvaren
