#pragma once
// Result of every keyboard operation. Callers test for Success only; the
// failure results tell apart why an operation gave up.

#include <cstdint>

namespace tolvaren {

enum class DeviceResult : std::int32_t {
  Success = 1,
  // Not connected (nothing was sent), or no reply after every attempt.
  NoReply = 0,
  // The request could not be written within the write timeout.
  WriteFailed = -1,
  // The keyboard refused the command with status 0xFF.
  RefusedFF = -102,
  // The keyboard refused the command with status 0xFE.
  RefusedFE = -103,
  // A key-map page or onboard profile above 2 was asked for; nothing was sent.
  PageOutOfRange = -201,
  // The operation was cancelled (the program is ending or the keyboard went
  // away) before this exchange; nothing was sent.
  Cancelled = -301,
};

// The short spellings the device code and its callers use.
namespace result {
inline constexpr DeviceResult Success = DeviceResult::Success;
inline constexpr DeviceResult NoReply = DeviceResult::NoReply;
inline constexpr DeviceResult WriteFailed = DeviceResult::WriteFailed;
inline constexpr DeviceResult RefusedFF = DeviceResult::RefusedFF;
inline constexpr DeviceResult RefusedFE = DeviceResult::RefusedFE;
inline constexpr DeviceResult PageOutOfRange = DeviceResult::PageOutOfRange;
inline constexpr DeviceResult Cancelled = DeviceResult::Cancelled;
}  // namespace result

}  // namespace tolvaren
