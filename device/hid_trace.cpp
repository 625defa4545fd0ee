#include "device/hid_trace.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tolvaren {

namespace {

struct Trace {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::atomic<bool> enabled{false};

  Trace() {
    if (const char* path = std::getenv("TOLVAREN_HID_TRACE"); path && *path) open(path);
  }
  ~Trace() {
    if (file) std::fclose(file);
  }
  bool open(const std::string& path) {
    std::lock_guard lock(mutex);
    if (file) std::fclose(file);
    file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    enabled = file != nullptr;
    return path.empty() || file != nullptr;
  }
};

Trace& trace() {
  static Trace t;
  return t;
}

}  // namespace

bool setHidTraceFile(const std::string& path) { return trace().open(path); }

bool hidTraceEnabled() { return trace().enabled; }

std::string formatTraceLine(TraceDirection direction, long long milliseconds, const std::uint8_t* data,
                            std::size_t length) {
  static const char* const hex = "0123456789abcdef";
  std::string line = direction == TraceDirection::Write ? "W " : "R ";
  line += std::to_string(milliseconds);
  for (std::size_t i = 0; i < length; ++i) {
    line += ' ';
    line += hex[data[i] >> 4];
    line += hex[data[i] & 0xF];
  }
  return line;
}

void traceReport(TraceDirection direction, const std::uint8_t* data, std::size_t length) {
  Trace& t = trace();
  if (!t.enabled) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  const std::string line = formatTraceLine(direction, ms, data, length) + '\n';
  std::lock_guard lock(t.mutex);
  if (!t.file) return;
  std::fputs(line.c_str(), t.file);
  std::fflush(t.file);
}

}  // namespace tolvaren
