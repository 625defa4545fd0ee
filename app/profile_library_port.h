// What the main window asks of the profile library dialog (131).
#pragma once

namespace tolvaren {

class ProfileLibraryPort {
 public:
  virtual ~ProfileLibraryPort() = default;
  // Runs the dialog modally (the profile button 1005).
  virtual void RunProfileLibrary() = 0;
  // The dialog is open.
  virtual bool ProfileLibraryOpen() const = 0;
  // The dialog holds changes not yet applied.
  virtual bool ProfileLibraryDirty() const = 0;
  // The keyboard switched to profile `slot` while the dialog is open: its
  // row `slot` checked and its Apply disabled.
  virtual void ShowSwitchedProfile(int slot) = 0;
};

}  // namespace tolvaren
