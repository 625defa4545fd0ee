#pragma once
// How a device thread waits before it looks at the HID interfaces again:
// until the platform reports an interface coming or going, where the backend
// has such reports, else for a polling interval. Chosen when the thread
// starts, so the same program polls inside a sandbox without a device
// manager and sleeps until told elsewhere.

#include <memory>
#include <stop_token>

#include "device/hid_device.h"
#include "device/worker_thread.h"

namespace tolvaren {

class InterfaceChanges {
 public:
  // The device's reports of interfaces coming and going, when its backend has them.
  explicit InterfaceChanges(HidDevice& device) : watch_(device.WatchChanges()) {}

  bool EventDriven() const { return watch_ != nullptr; }

  // Returns when interfaces may have come or gone, after pollMs when there
  // are no reports, or at once when stop is requested.
  void Wait(WorkerThread& worker, int pollMs, const std::stop_token& stop) {
    if (!watch_) return worker.Pause(pollMs, stop);
    const std::stop_callback wake(stop, [this] { watch_->Wake(); });
    if (!stop.stop_requested()) watch_->Wait(kInfiniteTimeout);
  }

 private:
  std::unique_ptr<HidChangeWatch> watch_;
};

}  // namespace tolvaren
