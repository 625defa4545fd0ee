// The application: everything around the main window (which owns the
// keyboard session). Once the
// single-instance rule has made this process the instance, it picks the
// keyboard (real, or simulated in demo mode), starts the companion agent,
// creates and initialises the main window and runs the event loop until the
// window's exit procedure ends it.
#pragma once

#include <QString>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <vector>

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

// How often a profile file given at the start looks whether the first search
// for the keyboard is done.
inline constexpr int kPendingFileCheckMs = 50;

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

  // Offers a profile file for restoring (CTolvarenDlg::OfferRestore) once the
  // first search for the keyboard has told whether it is there and no
  // conversation with it is under way; from the event loop, so that a later
  // start that handed the file over is answered without waiting for the
  // question.
  void OfferFile(const std::filesystem::path& path);
  // Files waiting for the first search.
  std::size_t PendingFiles() const { return pendingFiles_.size(); }

  CTolvarenDlg* Dialog() { return dialog_.get(); }
  // The demo mode's keyboard; nullptr with a real one.
  sim::SimulatedKeyboard* SimulatedKeyboard() { return keyboard_.get(); }

 private:
  bool ChooseKeyboard();
  void OfferPendingFiles();
  // The presence monitor's first search has told whether the keyboard is there.
  bool FirstSearchDone() const;

  CommandLine commandLine_;
  std::shared_ptr<sim::SimulatedKeyboard> keyboard_;
  std::shared_ptr<HidBackend> backend_;
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<CTolvarenDlg> dialog_;
  // Key clicks of the window open the key editor through it.
  std::unique_ptr<CompositeEditor> editor_;
  std::vector<std::filesystem::path> pendingFiles_;
  bool offeringFiles_ = false;
  QTimer pendingFilesTimer_;
};

}  // namespace tolvaren
