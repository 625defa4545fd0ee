#pragma once
// The one port behind which each desktop's way of telling the application in
// front lives (sway/i3 IPC, the session bus, X11), and the choice among them.
//
// A watcher never polls: it hands its caller a descriptor to wait on, and
// Dispatch() reads what arrived there and reports it. One fed from outside
// (the session bus) has no descriptor: its feeder calls it.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foreground/app_rules.h"

namespace tolvaren {

class ForegroundListener {
 public:
  virtual ~ForegroundListener() = default;
  virtual void ForegroundChanged(const ForegroundApp& app) = 0;
};

enum class WatcherKind { SwayIpc, Bus, X11 };

class ForegroundWatcher {
 public:
  virtual ~ForegroundWatcher() = default;
  virtual WatcherKind Kind() const = 0;
  // Connects and subscribes, and reports the application in front now when
  // the desktop says; false when this watcher cannot run here.
  virtual bool Start(ForegroundListener& listener) = 0;
  // The descriptor that becomes readable when something arrived; -1 for
  // a watcher fed from outside.
  virtual int EventDescriptor() const = 0;
  // Reads what arrived and reports it; false when the connection is gone.
  virtual bool Dispatch() = 0;
};

// The environment variables that decide the choice (SWAYSOCK, I3SOCK,
// WAYLAND_DISPLAY, XDG_SESSION_TYPE, DISPLAY), by name; unset ones absent.
using DesktopEnvironment = std::map<std::string, std::string, std::less<>>;
DesktopEnvironment CurrentDesktopEnvironment();

// The watchers to try, in order: sway/i3 IPC where its socket is named; in
// any other Wayland session the session bus only (an XWayland display there
// sees the X clients alone); else X11 where a display is named.
std::vector<WatcherKind> WatcherCandidates(const DesktopEnvironment& environment);

}  // namespace tolvaren
