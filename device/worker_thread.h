#pragma once
// A background thread that runs until asked to stop, with pauses that the
// stop cuts short. Stopping waits for the thread to end.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tolvaren {

class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread() { Stop(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs the body on a new thread; does nothing while one runs.
  void Start(std::function<void(std::stop_token)> body);
  // Asks the body to end and waits until it has; harmless when not running.
  void Stop();
  // From Start() until the body returned.
  bool Running() const { return running_.load(); }
  // Waits for the time or until stop is requested.
  void Pause(int ms, const std::stop_token& stop);

 private:
  std::atomic<bool> running_{false};
  std::mutex pauseMutex_;
  std::condition_variable_any pauseWake_;
  std::jthread thread_;
};

}  // namespace tolvaren
