#pragma once
// The HID trace: one line per report written to or read from a keyboard,
// "W|R <monotonic ms> <bytes in hex>", appended to the file named by the
// TOLVAREN_HID_TRACE environment variable or set by SetHidTraceFile().

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvaren {

enum class TraceDirection { Write, Read };

// An empty path turns the trace off. Returns false when the file cannot be opened.
bool SetHidTraceFile(const std::string& path);
bool HidTraceEnabled();
void TraceReport(TraceDirection direction, const std::uint8_t* data, std::size_t length);
// The line TraceReport() writes, without the newline.
std::string FormatTraceLine(TraceDirection direction, long long milliseconds, const std::uint8_t* data,
                            std::size_t length);

}  // namespace tolvaren
