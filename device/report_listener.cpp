#include "device/report_listener.h"

#include "device/interface_changes.h"
#include "device/keyboard_interfaces.h"

namespace tolvaren {

ReportListener::ReportListener(PresenceState& state, PresenceHooks hooks, std::shared_ptr<HidBackend> backend)
    : hooks_(hooks), tray_(state, hooks), device_(std::move(backend)) {}

void ReportListener::Run(std::stop_token stop) {
  // Closing the device ends a read that waits for ever.
  std::stop_callback cutShort(stop, [this] { device_.Close(); });
  InterfaceChanges changes(device_);
  while (!stop.stop_requested()) {
    const FindResult found = OpenKeyboardInterface(device_, kConsumerInterface);
    if (found == FindResult::EnumerationFailed) break;
    if (found == FindResult::Opened) {
      Listen(stop);
      device_.Close();
    }
    changes.Wait(worker_, kSearchIntervalMs, stop);
  }
  device_.Close();
}

void ReportListener::Listen(const std::stop_token& stop) {
  std::vector<std::uint8_t>& report = device_.InputReportBuffer();
  // A stop that came while the interface was being opened found nothing to
  // close; the check after opening catches it.
  std::size_t got = 0;
  while (!stop.stop_requested() &&
         device_.Read(report.data(), report.size(), &got, kInfiniteTimeout)) {
    // Only what this read brought: the rest of the buffer is an earlier report's.
    device_.UnpackInputReport(report.data(), got);
    const auto& items = device_.InputData();
    const std::uint16_t code = items.empty() || !items.front().isButton ? 0 : items.front().FirstUsage();
    Act(code, stop);
  }
}

void ReportListener::Act(std::uint16_t code, const std::stop_token& stop) {
  switch (code) {
    case keyboard_event::ProfileChanged: {
      PresencePort& port = hooks_.port;
      hooks_.ui.Post([&port] { port.StartStateReloadTimer(); });
      break;
    }
    case keyboard_event::AlternateIcon:
      tray_.AlternateIcon(stop);
      break;
    case keyboard_event::RestoreIcon:
      tray_.Restore(stop);
      break;
    default:
      break;  // other codes, and 0 (no usage on), ask for nothing
  }
}

}  // namespace tolvaren
