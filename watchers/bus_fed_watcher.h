#pragma once
// The application in front as the desktop reports it on the session bus
// (SetForegroundApplication, called by the GNOME Shell extension or the KWin
// script): the Qt layer feeds each reported id here.
#include <string_view>

#include "foreground/foreground_watcher.h"

namespace tolvaren {

class BusFedWatcher final : public ForegroundWatcher {
 public:
  WatcherKind Kind() const override { return WatcherKind::Bus; }
  bool Start(ForegroundListener& listener) override {
    listener_ = &listener;
    return true;
  }
  int EventDescriptor() const override { return -1; }
  bool Dispatch() override { return true; }

  // An id reported by the desktop; an empty one: nothing known in front.
  void Feed(std::string_view appId);
  // Whether a feeder has reported anything yet (else it may not be enabled).
  bool Fed() const { return fed_; }

 private:
  ForegroundListener* listener_ = nullptr;
  bool fed_ = false;
};

}  // namespace tolvaren
