#pragma once
// The application in front on sway and i3: their IPC socket (SWAYSOCK or
// I3SOCK), subscribed to window events; each focus change names the window's
// app_id, or its WM_CLASS instance and class for an X11 window.
#include <cstdint>
#include <string>

#include "foreground/foreground_watcher.h"

namespace tolvaren {

class SwayIpcWatcher final : public ForegroundWatcher {
 public:
  // socketPath empty: the one SWAYSOCK, else I3SOCK, names.
  explicit SwayIpcWatcher(std::string socketPath = {});
  ~SwayIpcWatcher() override;
  SwayIpcWatcher(const SwayIpcWatcher&) = delete;
  SwayIpcWatcher& operator=(const SwayIpcWatcher&) = delete;

  WatcherKind Kind() const override { return WatcherKind::SwayIpc; }
  bool Start(ForegroundListener& listener) override;
  int EventDescriptor() const override { return socket_; }
  bool Dispatch() override;

 private:
  bool Send(std::uint32_t type, std::string_view payload);
  void Handle(std::uint32_t type, std::string_view payload);

  std::string socketPath_;
  int socket_ = -1;
  ForegroundListener* listener_ = nullptr;
  std::string received_;
};

// The names of the focused window in a window event or in the tree GET_TREE
// gives (sway's JSON); nothing known when it names no focused window.
ForegroundApp FocusedAppOfWindowEvent(std::string_view json);
ForegroundApp FocusedAppOfTree(std::string_view json);

}  // namespace tolvaren
