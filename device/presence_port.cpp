#include "device/presence_port.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tolvaren {

bool SendToUi(UiQueue& ui, std::function<void()> task, std::stop_token stop) {
  // Shared with the queued task, which may outlive this call when abandoned.
  struct Call {
    std::mutex mutex;
    std::condition_variable_any done;
    bool finished = false;
    bool abandoned = false;
  };
  // A thread that is stopping asks nothing more of the user interface,
  // which may be shutting down itself.
  if (stop.stop_requested()) return false;
  const auto call = std::make_shared<Call>();
  ui.Post([call, stop, task = std::move(task)] {
    {
      std::lock_guard lock(call->mutex);
      if (call->abandoned || stop.stop_requested()) return;
    }
    task();
    {
      std::lock_guard lock(call->mutex);
      call->finished = true;
    }
    call->done.notify_all();
  });
  std::unique_lock lock(call->mutex);
  if (call->done.wait(lock, stop, [&] { return call->finished; })) return true;
  call->abandoned = true;
  return false;
}

}  // namespace tolvaren
