#pragma once
// Where the presence monitor and the report listener reach the rest of the
// program. The main window implements UiQueue and PresencePort; the
// configuration model implements DefaultMatrixStore.

#include <functional>
#include <stop_token>
#include <string_view>

#include "device/device_commands.h"

namespace tolvaren {

// Runs work on the user-interface thread.
class UiQueue {
 public:
  virtual ~UiQueue() = default;
  // Queues the task and returns at once, from any thread. A task still queued
  // when the user interface ends may be dropped.
  virtual void Post(std::function<void()> task) = 0;
};

// The main window's side of presence and keyboard events. Every method is
// called on the user-interface thread, through the UiQueue.
class PresencePort {
 public:
  virtual ~PresencePort() = default;
  // The keyboard connected: read its active profile and configuration and
  // refresh the window. The notice waits for it.
  virtual void ReloadAfterConnection() = 0;
  // The keyboard went away: close the open child dialogs, then hide the main
  // window. The notice waits for it.
  virtual void CloseDialogsAndHide() = 0;
  // The first connection while auto-open is not done: the Open command.
  virtual void OpenWindow() = 0;
  // Keyboard event 0x0401: start the one-shot reload timer (1051).
  virtual void StartStateReloadTimer() = 0;
  // Tray icon requests: show the connection icon (128 or 141), the alternate
  // icon (142), or the connection icon again. The tray changes its picture
  // only when it differs from the one shown.
  virtual void ShowConnectionIcon(int icon) = 0;
  virtual void ShowAlternateIcon() = 0;
  virtual void RestoreConnectionIcon(int connectionIcon) = 0;
  // A message box with the language text under the key and an OK button.
  // It must not keep the caller waiting for the user.
  virtual void ShowPrompt(std::string_view textKey) = 0;
  // The keyboard is present but this user may not open it: say how to
  // install the udev rule. Called once per plug-in.
  virtual void ShowPermissionProblem() = 0;
};

// Keeps the keyboard's default matrix, read at each connection, as the one
// copy the program encodes key maps against. Called on the monitor's thread.
class DefaultMatrixStore {
 public:
  virtual ~DefaultMatrixStore() = default;
  virtual void StoreDefaultMatrix(const KeyMapPage& matrix) = 0;
};

// What the device threads are wired to; all three must outlive the threads.
struct PresenceHooks {
  UiQueue& ui;
  PresencePort& port;
  DefaultMatrixStore& matrixStore;
};

// Runs the task on the user-interface thread and waits until it has run
// ("sent"). Returns false, without waiting further, once stop is requested;
// a task abandoned that way that has not started yet never runs. Never call
// it from the user-interface thread.
bool SendToUi(UiQueue& ui, std::function<void()> task, std::stop_token stop);

}  // namespace tolvaren
