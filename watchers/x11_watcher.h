#pragma once
// The application in front on an X11 desktop with an EWMH window manager:
// the root window's _NET_ACTIVE_WINDOW and that window's WM_CLASS (instance
// and class), followed through property-change events on the X connection.
#include <cstdint>
#include <string>

#include "foreground/foreground_watcher.h"

struct xcb_connection_t;

namespace tolvaren {

class X11Watcher final : public ForegroundWatcher {
 public:
  // display empty: the one DISPLAY names.
  explicit X11Watcher(std::string display = {});
  ~X11Watcher() override;
  X11Watcher(const X11Watcher&) = delete;
  X11Watcher& operator=(const X11Watcher&) = delete;

  WatcherKind Kind() const override { return WatcherKind::X11; }
  bool Start(ForegroundListener& listener) override;
  int EventDescriptor() const override;
  bool Dispatch() override;

 private:
  // Reads _NET_ACTIVE_WINDOW and follows the window it names.
  void ReadActiveWindow();
  // Reports the active window's WM_CLASS when it is known and changed.
  void ReportActiveClass();

  std::string display_;
  xcb_connection_t* connection_ = nullptr;
  std::uint32_t root_ = 0;
  std::uint32_t activeAtom_ = 0;
  std::uint32_t activeWindow_ = 0;
  ForegroundListener* listener_ = nullptr;
  ForegroundApp reported_;
};

// WM_CLASS's value ("instance\0class\0") as names, the class first, empty
// parts left out.
ForegroundApp AppOfWmClass(std::string_view value);

}  // namespace tolvaren
