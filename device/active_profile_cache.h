#pragma once
// The keyboard's active onboard profile as last read, shared by the user
// interface (which fills it) and the presence monitor (which forgets it when
// the keyboard goes away). Safe from any thread.

#include <atomic>

namespace tolvaren {

class ActiveProfileCache {
 public:
  static constexpr int kUnknown = -1;

  int Get() const { return value_.load(std::memory_order_acquire); }
  void Set(int profile) { value_.store(profile, std::memory_order_release); }
  void Reset() { Set(kUnknown); }
  bool Known() const { return Get() != kUnknown; }

 private:
  std::atomic<int> value_{kUnknown};
};

}  // namespace tolvaren
