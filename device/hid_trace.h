#pragma once
// The HID trace: one line per report written to or read from a keyboard,
// "W|R <monotonic ms> <bytes in hex>", appended to the file named by the
// TOLVAREN_HID_TRACE environment variable or set by setHidTraceFile().

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvaren {

enum class TraceDirection { Write, Read };

// An empty path turns the trace off. Returns false when the file cannot be opened.
bool setHidTraceFile(const std::string& path);
bool hidTraceEnabled();
void traceReport(TraceDirection direction, const std::uint8_t* data, std::size_t length);
// The line traceReport() writes, without the newline.
std::string formatTraceLine(TraceDirection direction, long long milliseconds, const std::uint8_t* data,
                            std::size_t length);

}  // namespace tolvaren
