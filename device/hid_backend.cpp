#include "device/hid_backend.h"

#include <mutex>

namespace tolvaren {

namespace {
std::mutex& backendMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<HidBackend>& backendSlot() {
  static std::shared_ptr<HidBackend> slot;
  return slot;
}
}  // namespace

std::shared_ptr<HidBackend> defaultHidBackend() {
  std::lock_guard lock(backendMutex());
  auto& slot = backendSlot();
  if (!slot) slot = makePlatformHidBackend();
  return slot;
}

void setDefaultHidBackend(std::shared_ptr<HidBackend> backend) {
  std::lock_guard lock(backendMutex());
  backendSlot() = std::move(backend);
}

}  // namespace tolvaren
