/*
 * Chooses which watchers to try from a few environment variables. CurrentDesktopEnvironment copies
 * them into a map and WatcherCandidates reads only that map, so a test can describe any desktop
 * without touching the process.
 */
#include "foreground/foreground_watcher.h"

#include <cstdlib>

namespace tolvaren {
namespace {

// A variable set to empty text counts as unset.
bool Has(const DesktopEnvironment& environment, std::string_view name) {
  const auto found = environment.find(name);
  return found != environment.end() && !found->second.empty();
}

}  // namespace

DesktopEnvironment CurrentDesktopEnvironment() {
  DesktopEnvironment environment;
  for (const char* name : {"SWAYSOCK", "I3SOCK", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY"}) {
    if (const char* value = std::getenv(name)) environment.emplace(name, value);
  }
  return environment;
}

std::vector<WatcherKind> WatcherCandidates(const DesktopEnvironment& environment) {
  std::vector<WatcherKind> kinds;
  if (Has(environment, "SWAYSOCK") || Has(environment, "I3SOCK")) kinds.push_back(WatcherKind::SwayIpc);
  const auto session = environment.find("XDG_SESSION_TYPE");
  const bool wayland = Has(environment, "WAYLAND_DISPLAY") ||
                       (session != environment.end() && session->second == "wayland");
  // Bus and X11 exclude each other; SwayIpc, when present, comes ahead of either, which stays as
  // the fallback.
  if (wayland) {
    kinds.push_back(WatcherKind::Bus);
  } else if (Has(environment, "DISPLAY")) {
    kinds.push_back(WatcherKind::X11);
  }
  return kinds;
}

}  // namespace tolvaren
