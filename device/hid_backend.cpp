/*
 * Keeps one process-wide backend pointer behind a mutex, made on first request unless one was set
 * before.
 */
#include "device/hid_backend.h"

#include <mutex>

namespace tolvaren {

namespace {
std::mutex& BackendMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<HidBackend>& BackendSlot() {
  static std::shared_ptr<HidBackend> slot;
  return slot;
}
}  // namespace

std::shared_ptr<HidBackend> DefaultHidBackend() {
  std::lock_guard lock(BackendMutex());
  auto& slot = BackendSlot();
  // Setting null empties the slot, so the next call makes the platform backend again.
  if (!slot) slot = MakePlatformHidBackend();
  return slot;
}

void SetDefaultHidBackend(std::shared_ptr<HidBackend> backend) {
  std::lock_guard lock(BackendMutex());
  BackendSlot() = std::move(backend);
}

}  // namespace tolvaren
