// The application: everything around the main window. It picks the keyboard
// (real, or simulated in demo mode), applies the single-instance rule,
// starts the companion agent, creates and initialises the main window and
// runs the event loop until the window's exit procedure ends it.
#pragma once

#include <QString>
#include <memory>

#include "app/command_line.h"
#include "device/device_link.h"
#include "device/presence_state.h"

namespace tolvaren {

class CTolvarenDlg;
class SingleInstance;
namespace sim {
class SimulatedKeyboard;
}

// The companion agent beside the executable, started when it exists and
// can be run; false when it was not started (no error is shown).
inline constexpr char kAgentFileName[] = "Ostrevad";
bool StartAgent(const QString& programFolder);

class CTolvarenApp {
 public:
  enum class StartResult {
    Running,    // the main window is initialised; run the event loop
    Forwarded,  // another instance took the request: end with exit code 0
    Failed,     // end with exit code 2 (the reason was shown)
  };

  explicit CTolvarenApp(CommandLine commandLine);
  ~CTolvarenApp();
  CTolvarenApp(const CTolvarenApp&) = delete;
  CTolvarenApp& operator=(const CTolvarenApp&) = delete;

  // Needs a QApplication and the program's paths. `instanceFolder` is where
  // the single-instance lock and socket live (empty: the user's own).
  StartResult Start(const QString& instanceFolder = {});
  // Start, then the event loop; the exit status.
  int Run();

  CTolvarenDlg* Dialog() { return dialog_.get(); }
  PresenceState& State() { return state_; }
  // The demo mode's keyboard; nullptr with a real one.
  sim::SimulatedKeyboard* SimulatedKeyboard() { return keyboard_.get(); }

 private:
  bool ChooseKeyboard();

  CommandLine commandLine_;
  std::shared_ptr<sim::SimulatedKeyboard> keyboard_;
  std::shared_ptr<HidBackend> backend_;
  std::unique_ptr<DeviceLink> link_;
  PresenceState state_;
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<CTolvarenDlg> dialog_;
};

}  // namespace tolvaren
