// The profile library dialog (dialog 131, skin Skins/Profile.ini): a list of
// profile files with one checked row, Add, Load, Delete, Apply, OK and
// Cancel. The rows and what Apply stores live in ProfileLibrary
// (profiles/profile_library.h); this window shows them and takes the clicks.
//
// The window does not talk to the keyboard. Apply (and OK) store the list
// and then hand the outcome to the `applied` callback, whose owner makes the
// checked onboard profile active, reloads the keyboard's configuration,
// refreshes its profile button and clears its configuration-changed state.
#pragma once

#include <QHash>
#include <filesystem>
#include <functional>
#include <optional>
#include <QPointer>

#include "app/profile_library_port.h"
#include "app/window_messages.h"
#include "profiles/profile_library.h"
#include "ui/base_dialog.h"
#include "ui/skin_window.h"
#include "ui/state_images.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace tolvaren {

// The file dialogs of Add and Load. Nothing when the user cancels.
class ProfileLibraryFilePort {
 public:
  virtual ~ProfileLibraryFilePort() = default;
  // Add: a save dialog (".fwc", asks before overwriting) starting at suggestion.
  virtual std::optional<std::filesystem::path> ChooseNewProfileFile(const std::filesystem::path& suggestion) = 0;
  // Load: an open dialog for an existing ".fwc" file, starting in folder.
  virtual std::optional<std::filesystem::path> ChooseProfileFile(const std::filesystem::path& folder) = 0;
};

// The same dialogs as QFileDialog shows them.
class QtProfileLibraryFiles : public ProfileLibraryFilePort {
 public:
  explicit QtProfileLibraryFiles(QWidget* parent) : parent_(parent) {}
  std::optional<std::filesystem::path> ChooseNewProfileFile(const std::filesystem::path& suggestion) override;
  std::optional<std::filesystem::path> ChooseProfileFile(const std::filesystem::path& folder) override;

 private:
  QWidget* parent_;
};

class CTolvaren_DlgProfile : public CBaseDialog {
  Q_OBJECT

 public:
  struct Hooks {
    // The keyboard's active onboard profile as the caller knows it (-1: unknown).
    std::function<int()> activeProfile;
    // After Apply stored the list (see the file comment).
    std::function<void(const ProfileLibraryApply&)> applied;
  };

  // `files`: the Add and Load dialogs; QFileDialog when null.
  CTolvaren_DlgProfile(QWidget* parent, Hooks hooks, ProfileLibraryFilePort* files = nullptr);
  ~CTolvaren_DlgProfile() override;

  // Skin, controls, texts and the rows of the three onboard profiles. False
  // when the skin could not be loaded.
  bool Initialize();
  // Initialize, then run modally; the dialog's result (Accepted for OK).
  int Open();

  // Open exactly while the window is up (a switch consults it).
  bool IsOpen() const { return isVisible(); }
  // Unapplied changes (Apply is enabled exactly then).
  bool Dirty() const { return library_.Dirty(); }
  // The keyboard switched profile from the main window: its row is checked
  // and Apply disabled.
  void ProfileSwitched(int profile);

  const ProfileLibrary& Library() const { return library_; }
  QWidget* Control(int id) const { return controls_.Find(id); }
  QTreeWidget* List() const;

  void ApplyChanges();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowRows();
  void ShowPending();
  void OnItemChanged(QTreeWidgetItem* item, int column);
  void OnSelectionChanged();
  void AddProfile();
  void LoadProfile();
  void DeleteRow();

  Hooks hooks_;
  std::unique_ptr<QtProfileLibraryFiles> ownFiles_;
  ProfileLibraryFilePort* files_;
  ProfileLibrary library_;
  SkinPictures pictures_;
  StateImages faces_;
  SkinControls controls_;
  WindowMessages messages_{*this};  // a file it could not write
  bool built_ = false;
  bool showing_ = false;  // rows being put in: their changes are not the user's
};

// The main window's way to the dialog: one dialog at a time, made when the
// profile button is clicked and gone when it closes.
class ProfileLibraryLauncher final : public ProfileLibraryPort {
 public:
  ProfileLibraryLauncher(QWidget& parent, CTolvaren_DlgProfile::Hooks hooks)
      : parent_(parent), hooks_(std::move(hooks)) {}
  void RunProfileLibrary() override;
  bool ProfileLibraryOpen() const override;
  bool ProfileLibraryDirty() const override;
  void ShowSwitchedProfile(int slot) override;

 private:
  QWidget& parent_;
  CTolvaren_DlgProfile::Hooks hooks_;
  QPointer<CTolvaren_DlgProfile> dialog_;
};

}  // namespace tolvaren
