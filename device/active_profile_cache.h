#pragma once
// The keyboard's active onboard profile as last read from or written to it.
// -1 means "not known": it is read again at the next query. The presence
// monitor resets it when the keyboard goes away; readers and writers of the
// profile (DeviceInfoBlock byte 10) keep it current. One value for the whole
// process, safe from any thread: the free functions and every
// ActiveProfileCache handle (the presence state's) reach the same value.

#include <atomic>

namespace tolvaren {

inline constexpr int kActiveProfileUnknown = -1;

namespace detail {
inline std::atomic<int>& activeProfileCacheValue() {
  static std::atomic<int> value{kActiveProfileUnknown};
  return value;
}
}  // namespace detail

inline int cachedActiveProfile() {
  return detail::activeProfileCacheValue().load(std::memory_order_acquire);
}
inline void setCachedActiveProfile(int profile) {
  detail::activeProfileCacheValue().store(profile, std::memory_order_release);
}
inline void resetActiveProfileCache() { setCachedActiveProfile(kActiveProfileUnknown); }

class ActiveProfileCache {
 public:
  static constexpr int kUnknown = kActiveProfileUnknown;

  int get() const { return cachedActiveProfile(); }
  void set(int profile) { setCachedActiveProfile(profile); }
  void reset() { resetActiveProfileCache(); }
  bool known() const { return get() != kUnknown; }
};

}  // namespace tolvaren
