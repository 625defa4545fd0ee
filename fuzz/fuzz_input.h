// Reading a fuzzer's input piece by piece, the way the targets split it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tolvaren::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}

  std::uint8_t byte() { return take(1).empty() ? 0 : taken_.front(); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
  // Up to n bytes (fewer at the end).
  std::span<const std::uint8_t> take(std::size_t n) {
    n = std::min(n, rest_.size());
    taken_ = rest_.first(n);
    rest_ = rest_.subspan(n);
    return taken_;
  }
  std::span<const std::uint8_t> rest() { return take(rest_.size()); }
  bool empty() const { return rest_.empty(); }

 private:
  std::span<const std::uint8_t> rest_;
  std::span<const std::uint8_t> taken_;
};

}  // namespace tolvaren::fuzz
