#include "device/presence_monitor.h"

#include "device/device_conversations.h"
#include "device/interface_changes.h"
#include "device/keyboard_interfaces.h"

namespace tolvaren {

PresenceMonitor::PresenceMonitor(DeviceLink& link, PresenceState& state, PresenceHooks hooks)
    : link_(link), commands_(link), state_(state), hooks_(hooks), tray_(state, hooks) {}

void PresenceMonitor::run(std::stop_token stop) {
  // Closing the device cuts short an exchange of the connection notice; the
  // waits and sent calls watch the token themselves.
  std::stop_callback cutShort(stop, [this] { link_.device().close(); });

  HidDevice& device = link_.device();
  InterfaceChanges changes(device);
  bool firstReportPending = true;
  if (state_.autoOpenDone) worker_.pause(kStartDelayMs, stop);
  bool listed = stop.stop_requested() || probe();

  while (listed && !stop.stop_requested()) {
    // Gone, or gone and back between two looks: either way this connection ended.
    if (link_.connected() && device.nodeIdentity(device.devicePath()) != connectedNode_) {
      link_.setConnected(false);
      link_.device().close();  // the node is gone; let its descriptor go too
      connectionNotice(false, stop);
    }
    if (!link_.connected() && !stop.stop_requested()) {
      if (!search(stop)) break;
      if (firstReportPending) {
        firstReportPending = false;
        connectionNotice(link_.connected(), stop);
        if (!link_.connected()) state_.autoOpenDone = true;
      }
    }
    changes.wait(worker_, link_.connected() ? kWatchIntervalMs : kSearchIntervalMs, stop);
  }

  link_.setConnected(false);
  link_.device().close();
}

bool PresenceMonitor::probe() {
  HidDevice& device = link_.device();
  const FindResult found = openKeyboardInterface(device, kCommandInterface);
  if (found == FindResult::EnumerationFailed) return false;
  if (found == FindResult::Opened) {
    link_.setConnected(true);
    DeviceInfoBlock ignored{};
    commands_.readDeviceInfo(ignored);
    device.close();
  }
  link_.setConnected(false);
  return true;
}

bool PresenceMonitor::search(const std::stop_token& stop) {
  switch (openKeyboardInterface(link_.device(), kCommandInterface)) {
    case FindResult::EnumerationFailed:
      return false;
    case FindResult::Opened:
      // The node stays open for the whole connection.
      permissionReported_ = false;
      connectedNode_ = link_.device().nodeIdentity(link_.device().devicePath());
      if (stop.stop_requested()) return true;
      link_.setConnected(true);
      connectionNotice(true, stop);
      return true;
    case FindResult::PermissionDenied:
      if (!permissionReported_) {
        permissionReported_ = true;
        PresencePort& port = hooks_.port;
        hooks_.ui.Post([&port] { port.ShowPermissionProblem(); });
      }
      return true;
    case FindResult::NotFound:
      permissionReported_ = false;  // unplugged: report again when it comes back
      return true;
  }
  return true;
}

void PresenceMonitor::connectionNotice(bool connected, const std::stop_token& stop) {
  if (connected == state_.lastNotifiedConnected.load()) return;
  PresencePort& port = hooks_.port;
  if (connected) {
    const ConnectionReads reads = readOnConnection(commands_);
    // Reads cut short by a stop tell nothing about the keyboard.
    if (stop.stop_requested()) return;
    if (reads.matrixResult == result::Success) {
      hooks_.matrixStore.StoreDefaultMatrix(reads.defaultMatrix);
    } else {
      // Posted, not waited for: the monitor keeps watching the keyboard
      // while the message is on the screen.
      hooks_.ui.Post([&port] { port.ShowPrompt(kDefaultMatrixPromptKey); });
    }
    if (reads.infoResult == result::Success) {
      state_.macroCapacity = macroCapacityBytes(reads.info);
      // The reload that follows (PROF) takes the active profile from here.
      state_.activeProfile.set(reads.info[device_info::ActiveProfile]);
    }
    // The program is ending when the main window did not take the call.
    if (!SendToUi(hooks_.ui, [&port] { port.ReloadAfterConnection(); }, stop)) return;
    tray_.connectionIcon(kTrayIconPresent, stop);
  } else {
    state_.activeProfile.reset();
    if (!SendToUi(hooks_.ui, [&port] { port.CloseDialogsAndHide(); }, stop)) return;
    tray_.connectionIcon(kTrayIconAbsent, stop);
  }
  state_.lastNotifiedConnected = connected;
  if (!state_.autoOpenDone) {
    if (connected) hooks_.ui.Post([&port] { port.OpenWindow(); });
    state_.autoOpenDone = true;
  }
}

}  // namespace tolvaren
