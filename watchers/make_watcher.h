#pragma once
// The watcher of the desktop this program runs on: the first of
// WatcherCandidates() that starts.
#include <memory>

#include "foreground/foreground_watcher.h"

namespace tolvaren {

std::unique_ptr<ForegroundWatcher> MakeWatcher(WatcherKind kind);
// Null when no watcher can run here.
std::unique_ptr<ForegroundWatcher> StartDesktopWatcher(ForegroundListener& listener,
                                                       const DesktopEnvironment& environment);

}  // namespace tolvaren
