#include "device/presence_monitor.h"

#include "device/device_conversations.h"
#include "device/interface_changes.h"
#include "device/keyboard_interfaces.h"

namespace tolvaren {

PresenceMonitor::PresenceMonitor(DeviceLink& link, PresenceState& state, PresenceHooks hooks)
    : link_(link), commands_(link), state_(state), hooks_(hooks), tray_(state, hooks) {}

PresenceMonitor::Turn::Turn(PresenceMonitor& monitor, const std::stop_token& stop)
    : monitor_(monitor), lock_(monitor.link_.AwaitConversation(stop)) {
  if (!lock_.owns_lock()) return;
  // Marked before the stop is looked at, and the stop's callback looks at the
  // mark after it was requested: one of the two sees the other.
  monitor_.inConversation_ = true;
  if (stop.stop_requested()) {
    monitor_.inConversation_ = false;
    lock_.unlock();
  }
}

PresenceMonitor::Turn::~Turn() {
  if (lock_.owns_lock()) monitor_.inConversation_ = false;
}

void PresenceMonitor::Run(std::stop_token stop) {
  // Closing the device cuts short an exchange of the monitor's own; the
  // waits and sent calls watch the token themselves. A job's exchange is its
  // queue's to cut short.
  std::stop_callback cutShort(stop, [this] {
    if (inConversation_) link_.Device().Close();
  });

  HidDevice& device = link_.Device();
  InterfaceChanges changes(device);
  bool firstReportPending = true;
  if (state_.autoOpenDone) worker_.Pause(kStartDelayMs, stop);
  bool listed = stop.stop_requested() || Probe(stop);

  while (listed && !stop.stop_requested()) {
    // Gone, or gone and back between two looks: either way this connection ended.
    if (link_.Connected() && device.NodeIdentity(device.DevicePath()) != connectedNode_) {
      link_.SetConnected(false);
      link_.Device().Close();  // the node is gone; let its descriptor go too
      ConnectionNotice(false, stop);
    }
    if (!link_.Connected() && !stop.stop_requested()) {
      if (!Search(stop)) break;
      if (firstReportPending) {
        firstReportPending = false;
        ConnectionNotice(link_.Connected(), stop);
        if (!link_.Connected()) state_.autoOpenDone = true;
        state_.firstSearchDone = true;
      }
    }
    changes.Wait(worker_, link_.Connected() ? kWatchIntervalMs : kSearchIntervalMs, stop);
  }

  // A job still holding the link (a send let run to its end) keeps it open.
  std::unique_lock conversation(link_.Conversation(), std::try_to_lock);
  if (!conversation.owns_lock()) return;
  link_.SetConnected(false);
  link_.Device().Close();
}

bool PresenceMonitor::Probe(const std::stop_token& stop) {
  HidDevice& device = link_.Device();
  FindResult found = FindResult::NotFound;
  {
    const Turn turn(*this, stop);
    if (!turn) return true;
    found = OpenKeyboardInterface(device, kCommandInterface);
  }
  if (found == FindResult::EnumerationFailed) return false;
  if (found != FindResult::Opened) return true;
  // A turn of its own for the read: one that begins with the keyboard open
  // waits for the conversations of other processes too.
  const Turn turn(*this, stop);
  if (turn) {
    link_.SetConnected(true);
    DeviceInfoBlock ignored{};
    commands_.ReadDeviceInfo(ignored);
    device.Close();
    link_.SetConnected(false);
  }
  return true;
}

bool PresenceMonitor::Search(const std::stop_token& stop) {
  FindResult found = FindResult::NotFound;
  {
    // Opened while no job runs: a job that began on the last connection does
    // not go on on this one.
    const Turn turn(*this, stop);
    if (!turn) return true;
    found = OpenKeyboardInterface(link_.Device(), kCommandInterface);
  }
  switch (found) {
    case FindResult::EnumerationFailed:
      return false;
    case FindResult::Opened:
      // The node stays open for the whole connection.
      permissionReported_ = false;
      connectedNode_ = link_.Device().NodeIdentity(link_.Device().DevicePath());
      if (stop.stop_requested()) return true;
      link_.SetConnected(true);
      ConnectionNotice(true, stop);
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

void PresenceMonitor::ConnectionNotice(bool connected, const std::stop_token& stop) {
  if (connected == state_.lastNotifiedConnected.load()) return;
  PresencePort& port = hooks_.port;
  if (connected) {
    ConnectionReads reads;
    {
      const Turn turn(*this, stop);
      if (!turn) return;
      reads = ReadOnConnection(commands_);
    }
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
      state_.macroCapacity = MacroCapacityBytes(reads.info);
      // The reload that follows (PROF) takes the active profile from here.
      state_.activeProfile.Set(reads.info[device_info::ActiveProfile]);
    }
    // The program is ending when the main window did not take the call.
    if (!SendToUi(hooks_.ui, [&port] { port.ReloadAfterConnection(); }, stop)) return;
    tray_.ConnectionIcon(kTrayIconPresent, stop);
  } else {
    state_.activeProfile.Reset();
    if (!SendToUi(hooks_.ui, [&port] { port.CloseDialogsAndHide(); }, stop)) return;
    tray_.ConnectionIcon(kTrayIconAbsent, stop);
  }
  state_.lastNotifiedConnected = connected;
  if (!state_.autoOpenDone) {
    if (connected) hooks_.ui.Post([&port] { port.OpenWindow(); });
    state_.autoOpenDone = true;
  }
}

}  // namespace tolvaren
