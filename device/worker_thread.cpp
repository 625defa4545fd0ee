/*
 * Runs a body on a jthread and passes it the stop token that Stop trips before joining.
 */
#include "device/worker_thread.h"

#include <chrono>

namespace tolvaren {

void WorkerThread::Start(std::function<void(std::stop_token)> body) {
  if (thread_.joinable()) return;
  // Set before the thread exists, so that a body which returns at once still leaves it false.
  running_ = true;
  thread_ = std::jthread([this, body = std::move(body)](std::stop_token stop) {
    body(stop);
    running_ = false;
  });
}

void WorkerThread::Stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
  thread_ = std::jthread();
}

void WorkerThread::Pause(int ms, const std::stop_token& stop) {
  std::unique_lock lock(pauseMutex_);
  pauseWake_.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
}

}  // namespace tolvaren
