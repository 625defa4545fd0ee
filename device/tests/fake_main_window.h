#pragma once
// A stand-in for the main window in the presence tests: it runs the tasks the
// device threads queue on a thread of its own, as the user interface's event
// loop does, and records what they asked for, in order.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/presence_port.h"
#include "device/presence_state.h"

namespace tolvaren {

enum class UiCall {
  ReloadAfterConnection,
  CloseDialogsAndHide,
  OpenWindow,
  StartStateReloadTimer,
  ConnectionIcon,
  AlternateIcon,
  RestoreIcon,
  Prompt,
  PermissionProblem,
};

struct UiRecord {
  UiCall call;
  int icon = 0;      // the icon shown by a tray request
  std::string text;  // the prompt's text key
};

class FakeMainWindow final : public UiQueue, public PresencePort, public DefaultMatrixStore {
 public:
  static constexpr auto kPatience = std::chrono::seconds(10);

  FakeMainWindow() : loop_([this](std::stop_token stop) { Run(stop); }) {}
  ~FakeMainWindow() override {
    loop_.request_stop();
    wake_.notify_all();
  }

  // While frozen, queued tasks wait, as they do while the user interface is
  // busy shutting down.
  void Freeze() {
    std::lock_guard lock(mutex_);
    frozen_ = true;
  }
  void Thaw() {
    {
      std::lock_guard lock(mutex_);
      frozen_ = false;
    }
    wake_.notify_all();
  }
  std::size_t QueuedTasks() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }

  // What the connection handler does besides recording (the main window
  // reads the active profile here).
  void OnReload(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    onReload_ = std::move(handler);
  }

  void Post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
  }

  void ReloadAfterConnection() override {
    std::function<void()> handler;
    {
      std::lock_guard lock(mutex_);
      handler = onReload_;
    }
    if (handler) handler();
    Record({UiCall::ReloadAfterConnection, 0, {}});
  }
  void CloseDialogsAndHide() override { Record({UiCall::CloseDialogsAndHide, 0, {}}); }
  void OpenWindow() override { Record({UiCall::OpenWindow, 0, {}}); }
  void StartStateReloadTimer() override { Record({UiCall::StartStateReloadTimer, 0, {}}); }
  void ShowConnectionIcon(int icon) override { ShowIcon(UiCall::ConnectionIcon, icon); }
  void ShowAlternateIcon() override { ShowIcon(UiCall::AlternateIcon, kTrayIconAlternate); }
  void RestoreConnectionIcon(int icon) override { ShowIcon(UiCall::RestoreIcon, icon); }
  void ShowPrompt(std::string_view textKey) override { Record({UiCall::Prompt, 0, std::string(textKey)}); }
  void ShowPermissionProblem() override { Record({UiCall::PermissionProblem, 0, {}}); }

  // Called on the monitor's thread.
  void StoreDefaultMatrix(const KeyMapPage& matrix) override {
    std::lock_guard lock(mutex_);
    matrices_.push_back(matrix);
  }

  std::vector<UiRecord> Records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  int Count(UiCall call) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const UiRecord& r : records_) n += r.call == call;
    return n;
  }
  int ShownIcon() const {
    std::lock_guard lock(mutex_);
    return shownIcon_;
  }
  std::vector<KeyMapPage> StoredMatrices() const {
    std::lock_guard lock(mutex_);
    return matrices_;
  }

  // Waits, with generous patience unless told otherwise, until the condition holds.
  bool WaitFor(const std::function<bool()>& condition,
               std::chrono::steady_clock::duration patience = kPatience) const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  bool WaitForCount(UiCall call, int n) const {
    return WaitFor([&] { return Count(call) >= n; });
  }
  // Waits until every task posted so far has run: tasks run in turn, so a
  // marker posted behind them has too.
  bool Drain() {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    Post([ran] { *ran = true; });
    return WaitFor([&] { return ran->load(); });
  }

 private:
  void Record(UiRecord r) {
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(r));
  }
  void ShowIcon(UiCall call, int icon) {
    std::lock_guard lock(mutex_);
    records_.push_back({call, icon, {}});
    shownIcon_ = icon;
  }

  void Run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      wake_.wait(lock, stop, [&] { return !frozen_ && !tasks_.empty(); });
      if (stop.stop_requested()) break;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::function<void()>> tasks_;
  bool frozen_ = false;
  std::function<void()> onReload_;
  std::vector<UiRecord> records_;
  std::vector<KeyMapPage> matrices_;
  int shownIcon_ = kTrayIconAbsent;
  std::jthread loop_;  // last: stops before the members it uses go
};

}  // namespace tolvaren
