/*
 * Turns each fed id into a ForegroundApp for the listener; an empty id gives no names.
 */
#include "watchers/bus_fed_watcher.h"

#include <string>

namespace tolvaren {

void BusFedWatcher::Feed(std::string_view appId) {
  fed_ = true;
  ForegroundApp app;
  if (!appId.empty()) app.names.emplace_back(appId);
  if (listener_) listener_->ForegroundChanged(app);
}

}  // namespace tolvaren
