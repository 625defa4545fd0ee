#pragma once
// Result codes of every keyboard operation. Callers test for Success only;
// the failure codes tell apart why an operation gave up.

#include <cstdint>

namespace tolvaren {

using DeviceResult = std::int32_t;

namespace result {
inline constexpr DeviceResult Success = 1;
// Not connected (nothing was sent), or no reply after every attempt.
inline constexpr DeviceResult NoReply = 0;
// The request could not be written within the write timeout.
inline constexpr DeviceResult WriteFailed = -1;
// The keyboard refused the command with status 0xFF.
inline constexpr DeviceResult RefusedFF = -102;
// The keyboard refused the command with status 0xFE.
inline constexpr DeviceResult RefusedFE = -103;
// A key-map page above 2 was asked for; nothing was sent.
inline constexpr DeviceResult PageOutOfRange = -201;
// The operation was cancelled (the program is ending or the keyboard went
// away) before this exchange; nothing was sent.
inline constexpr DeviceResult Cancelled = -301;
}  // namespace result

}  // namespace tolvaren
