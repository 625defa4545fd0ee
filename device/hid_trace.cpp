/*
 * Appends a line of text for each traced report to one file shared by the process. The shared
 * state is built on first use, which is when the environment variable is read; a later
 * SetHidTraceFile() swaps the file under the same mutex that guards writing.
 */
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
    if (const char* path = std::getenv("TOLVAREN_HID_TRACE"); path && *path) Open(path);
  }
  ~Trace() {
    if (file) std::fclose(file);
  }
  bool Open(const std::string& path) {
    std::lock_guard lock(mutex);
    if (file) std::fclose(file);
    file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    enabled = file != nullptr;
    // An empty path has closed the file on purpose, so a null file is success here.
    return path.empty() || file != nullptr;
  }
};

Trace& SharedTrace() {
  static Trace t;
  return t;
}

}  // namespace

bool SetHidTraceFile(const std::string& path) { return SharedTrace().Open(path); }

bool HidTraceEnabled() { return SharedTrace().enabled; }

std::string FormatTraceLine(TraceDirection direction, long long milliseconds, const std::uint8_t* data,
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

void TraceReport(TraceDirection direction, const std::uint8_t* data, std::size_t length) {
  Trace& t = SharedTrace();
  // Checked without the lock, so that a disabled trace costs no formatting; the file is tested
  // again under the lock because it may be closed in between.
  if (!t.enabled) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  const std::string line = FormatTraceLine(direction, ms, data, length) + '\n';
  std::lock_guard lock(t.mutex);
  if (!t.file) return;
  std::fputs(line.c_str(), t.file);
  std::fflush(t.file);
}

}  // namespace tolvaren
