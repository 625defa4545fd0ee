// The application: everything around the main window (which owns the
// keyboard session). Once the
// single-instance rule has made this process the instance, it picks the
// keyboard (real, or simulated in demo mode), starts the companion agent,
// creates and initialises the main window and runs the event loop until the
// window's exit procedure ends it.
#pragma once

#include <QString>
#include <memory>

#include "app/command_line.h"
#include "device/keyboard_interfaces.h"

namespace tolvaren {

class CompositeEditor;
class CTolvarenDlg;
class SingleInstance;
namespace sim {
class SimulatedKeyboard;
}

// The companion agent beside the executable, started when it exists and
// can be run; false when it was not started (no error is shown).
inline constexpr char kAgentFileName[] = "Ostrevad";
bool StartAgent(const QString& programFolder);

// Removes the decoded-picture cache of earlier versions
// ($XDG_CACHE_HOME/tolvaren/pictures) if it is there.
void RemoveOldDecodedPictures();

class CTolvarenApp {
 public:
  enum class StartResult {
    Running,  // the main window is initialised; run the event loop
    Failed,   // end with exit code 2 (the reason was shown)
  };

  // `instance`: this process's hold on the single-instance rule (primary).
  CTolvarenApp(CommandLine commandLine, std::unique_ptr<SingleInstance> instance);
  ~CTolvarenApp();
  CTolvarenApp(const CTolvarenApp&) = delete;
  CTolvarenApp& operator=(const CTolvarenApp&) = delete;

  // Needs a QApplication and the program's paths.
  StartResult Start();
  // Start, then the event loop; the exit status.
  int Run();

  CTolvarenDlg* Dialog() { return dialog_.get(); }
  // The demo mode's keyboard; nullptr with a real one.
  sim::SimulatedKeyboard* SimulatedKeyboard() { return keyboard_.get(); }

 private:
  bool ChooseKeyboard();

  CommandLine commandLine_;
  std::shared_ptr<sim::SimulatedKeyboard> keyboard_;
  std::shared_ptr<HidBackend> backend_;
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<CTolvarenDlg> dialog_;
  // Key clicks of the window open the key editor through it.
  std::unique_ptr<CompositeEditor> editor_;
};

}  // namespace tolvaren
