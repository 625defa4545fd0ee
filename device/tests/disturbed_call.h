#pragma once
// A call on a thread of its own that another thread disturbs again and again
// while it waits: with signals, or with reports the call must not count as
// its own. A wait that keeps its first deadline ends after its timeout
// whatever comes; one that starts over at each disturbance does not end
// until they stop, which they do only long after.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace tolvaren {

// The timeout of the call under test, and how often and for how long it is
// disturbed.
inline constexpr std::chrono::milliseconds kDisturbedTimeout{300};
inline constexpr std::chrono::milliseconds kDisturbEvery{20};
inline constexpr std::chrono::milliseconds kDisturbFor = 10 * kDisturbedTimeout;
// A call that kept its deadline has returned well within this, even on a
// busy machine; one that started over has taken at least kDisturbFor.
inline constexpr std::chrono::milliseconds kKeptDeadline = 4 * kDisturbedTimeout;

struct DisturbedCall {
  std::chrono::steady_clock::duration took{};
  int disturbances = 0;
};

// Runs call on a new thread and disturb(that thread) every kDisturbEvery
// until the call has returned, or for kDisturbFor at most.
inline DisturbedCall RunDisturbed(const std::function<void()>& call,
                                  const std::function<void(std::thread::native_handle_type)>& disturb) {
  using Clock = std::chrono::steady_clock;
  DisturbedCall result;
  std::atomic<bool> done{false};
  std::thread caller([&] {
    const auto start = Clock::now();
    call();
    result.took = Clock::now() - start;
    done = true;
  });
  const auto giveUpAt = Clock::now() + kDisturbFor;
  while (!done && Clock::now() < giveUpAt) {
    disturb(caller.native_handle());
    ++result.disturbances;
    std::this_thread::sleep_for(kDisturbEvery);
  }
  caller.join();
  return result;
}

}  // namespace tolvaren
