// The main window: dialog 102, built from Skins/Main.ini. It lives hidden in
// the tray, is opened by the Open command or the keyboard's first connection,
// and is the user-interface end of the device threads.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <array>
#include <filesystem>
#include <functional>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string_view>

#include "config/default_matrix_store.h"
#include "config/send_configuration.h"
#include "config/workspace.h"
#include "device/device_commands.h"
#include "device/device_job_queue.h"
#include "device/presence_port.h"
#include "device/presence_state.h"
#include "device/presence_threads.h"
#include "files/message_port.h"
#include "files/text_keys.h"
#include "app/command_row.h"
#include "app/composite_editor_port.h"
#include "app/keyboard_picture.h"
#include "app/profile_bar.h"
#include "app/profile_library_port.h"
#include "profiles/config_staging.h"
#include "ui/base_dialog.h"
#include "ui/control_ids.h"
#include "ui/skin_window.h"
#include "ui/state_images.h"
#include "ui/tray_icon.h"

class QLabel;
class QMessageBox;

namespace tolvaren {

class LightingPanel;
class SkinButtonTints;

class QtUiQueue;

// Private messages of the single-instance rule and the start-up, as the
// four-letter tags of their first parameter.
inline constexpr unsigned kTagOpen = 0x4F50454E;  // OPEN
inline constexpr unsigned kTagKill = 0x4C4C494B;  // KILL
inline constexpr unsigned kTagInit = 0x494E4954;  // INIT

inline constexpr int kBusyFrameMs = 50;
inline constexpr int kBusyFrameCount = 10;
// Jobs of more exchanges than this show their progress and name.
inline constexpr std::size_t kLongJobExchanges = 50;

// Translates the tray menu: the items Open, About and Exit take the language
// texts MENU_11, MENU_22 and MENU_33.
void TranslateTrayMenu(QMenu& popup, int languageIndex);

class CTolvarenDlg : public CBaseDialog,
                     public PresencePort,
                     public KeyPicturePort,
                     public MessagePort,
                     public JobActivityPort {
  Q_OBJECT

 public:
  struct Services {
    DeviceLink& link;
    PresenceState& state;
    // The backend the device threads search (the process-wide one when null).
    std::shared_ptr<HidBackend> backend;
  };

  explicit CTolvarenDlg(Services services, QWidget* parent = nullptr);
  ~CTolvarenDlg() override;

  // The window's initialisation: threads, empty configuration, skin, user
  // data folder, tray icon, INIT, texts, timers. Returns false when the skin
  // could not be loaded.
  bool Initialize();

  // Commands of the tray menu and the window (menu 140 and the control ids).
  void OnCommand(int id);
  // The Open command: the window in front when the keyboard is connected (or
  // the desktop has no tray), else the no-keyboard message.
  void OpenCommand();
  // Hides the window, closes the dialogs, removes the tray icon, stops the
  // threads and frees the configurations; then `exited` ends the program.
  void ExitProcedure();
  // Opens Help/index.html; without a program to show it, says where it is.
  void HelpCommand();
  // A message that a page or address (`target`, put for the text's %s) could not be opened.
  void ShowNotOpened(const TextKey& key, const QString& target);
  // UM_LANG: the texts of the language index.
  void OnLanguage(int languageIndex);

  // Called by the exit procedure before anything else is freed: the
  // single-instance lock and socket are let go.
  void SetInstanceRelease(std::function<void()> release) { releaseInstance_ = std::move(release); }

  // Out of sight: hidden while a tray icon can bring it back, minimised when
  // the desktop has no tray.
  void HideToTray();

  bool Initialised() const { return initialised_; }
  bool Exited() const { return exited_; }

  // The configuration the window and its editors work on: the working and
  // sent configurations, their locks, and the configuration-changed state
  // (Apply is enabled exactly while it is set, whichever thread sets it).
  Workspace& Configuration() { return workspace_; }
  bool ConfigurationChanged() const { return workspace_.ConfigurationChanged(); }
  void SetConfigurationChanged(bool changed) { workspace_.SetConfigurationChanged(changed); }

  // Where every conversation with the keyboard that the window starts runs,
  // off the user-interface thread. A job's `done` runs on this thread; the
  // busy indicator shows while any job runs. For example:
  //   Jobs().Submit(GetText(text::kSomeJobName, languageIndex_),
  //                 [](JobContext& job) { return job.Commands().Test(); },   // worker thread
  //                 [this](const JobOutcome& outcome) { ... });              // this thread
  // Messages of core code running in a job go through JobContext::Messages().
  DeviceJobQueue& Jobs() { return *jobs_; }
  // Sends the working configuration on the job queue: the active profile's
  // key map (allProfiles false) or all three, with the macro area, then reads
  // them back unless the read-back setting is off. Afterwards the
  // configuration counts as sent when the keyboard took and kept it and it
  // was not edited meanwhile; a keyboard that did not keep it is said so once
  // ("MAIN_READ_BACK_MISMATCH") and Apply stays enabled. `after` (may be
  // empty) runs on this thread with the outcome. `jobName` is what the tray
  // says is being sent.
  void SendWorkingConfiguration(bool allProfiles, const TextKey& jobName,
                                std::function<void(const CheckedSend&)> after = {});
  // Apply (1006): when the configuration changed, saves the stage file and
  // sends the active profile's key map and the macros; nothing otherwise.
  void Apply();
  // Restore of a file the user chose: checked (an invalid one shows
  // "MAIN_PROMPT_INPORT" and changes nothing), made the working
  // configuration, saved to the stage file and sent to all three profiles;
  // the configuration counts as unchanged afterwards whatever the send
  // reported, unless the keyboard did not keep it. False when the file was refused.
  bool RestoreFile(const std::filesystem::path& path);
  // A profile file the program was started with (or handed by a later
  // start): the Open command, then, with the keyboard connected, the question
  // "MAIN_PROMPT_RESTORE_FILE" naming the file (No the default); Yes restores
  // it. False when nothing was restored.
  bool OfferRestore(const std::filesystem::path& path);

  // OK: Apply, then hide.
  void OkCommand();
  // Default (1138): asks "MAIN_PROMPT_DEFAULT" (No the default); on Yes
  // RestoreDefaultKeys.
  void DefaultCommand();
  // Clears the 113 key and G-key records of the active profile's page, then
  // applies.
  void RestoreDefaultKeys();
  // Menu 144: restore and backup through a file dialog.
  void RestoreCommand();
  void BackupCommand();
  // Writes the working configuration to path; false when it was not written.
  bool BackupFile(const std::filesystem::path& path);

  // A profile button (0..2): the lighting profile becomes p, and the keyboard
  // switches to p unless it is already there.
  void SelectProfileButton(int profile);
  // Makes onboard profile slot the keyboard's active one after settling
  // unsent changes (asked first); refused while the key editor is open.
  // False when refused.
  bool SwitchProfile(int slot);
  // Redraws the key picture from the active profile's page.
  void ShowProfilePage();
  // The profile button's caption and tooltip.
  void RefreshProfileButton();
  // A report-rate button (0..3): written to the lighting profile's record.
  void SetReportRate(int rate);
  // The flip setting toggled and shown.
  void ToggleFlip();
  // The lighting profile: the one whose lighting the panel shows and whose
  // report rate the buttons set.
  int LightingProfile() const { return lightingProfile_; }
  void SetProfileLibrary(ProfileLibraryPort* library) { library_ = library; }
  ProfileBar& Bar() { return *bar_; }
  CommandRow& Commands() { return *commands_; }

  // The busy indicator (control 1177) is shown.
  bool BusyIndicatorShown() const;
  // The progress beside it ("42 %"), shown for long jobs only.
  QString ProgressText() const;
  // The activity the window last showed.
  const JobActivity& ShownActivity() const { return activity_; }
  int CurrentTrayIcon() const { return currentTrayIcon_; }
  bool DeviceThreadsRunning() const { return threads_->Monitor().Running() || threads_->Listener().Running(); }
  CTrayIcon& TrayIcon() { return tray_; }
  // The keyboard picture: key buttons, G keys, Fn (the lighting panel tints
  // them and takes their clicks through it).
  KeyboardPicture& KeyPicture() { return *picture_; }
  // Where key clicks open the key editor (none: they do nothing).
  void SetCompositeEditor(CompositeEditorPort* editor);
  // The page the key picture shows: the keyboard's active profile, 0 while unknown.
  int ActivePage() const;

  // The skinned control of an id, nullptr when the window has none.
  QWidget* Control(int id) const { return controls_.Find(id); }
  // The message boxes now open, by language key (tests, and the exit procedure).
  QList<QMessageBox*> OpenMessageBoxes() const;

  // The lighting panel (its controls are the window's).
  LightingPanel& Lighting() { return *lighting_; }

  // The picture of a tray icon (128, 141, 142).
  static QIcon TrayIconPicture(int iconId);

  // --- PresencePort ---
  void ReloadAfterConnection() override;
  void CloseDialogsAndHide() override;
  void OpenWindow() override { OpenCommand(); }
  void StartStateReloadTimer() override;
  void ShowConnectionIcon(int icon) override { SetTrayIcon(icon); }
  void ShowAlternateIcon() override { SetTrayIcon(kTrayIconAlternate); }
  void RestoreConnectionIcon(int connectionIcon) override { SetTrayIcon(connectionIcon); }
  void ShowPrompt(std::string_view textKey) override { ShowTextBox(textKey); }
  void ShowPermissionProblem() override;

  // --- KeyPicturePort ---
  void RedrawKeyPicture() override;

  // --- MessagePort ---
  void ShowText(std::string_view textKey) override { ShowTextBox(textKey); }

  // --- JobActivityPort ---
  void JobActivityChanged(const JobActivity& activity) override;

 signals:
  // The exit procedure has run: the program ends with exit code 0.
  void exited();
  // The progress of a long job, as the window shows it (0..100).
  void jobProgressShown(int percent);

 protected:
  // Enter and Escape reach no control of the window; the arrows do not reach
  // the lighting mode list; F1 is help.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The window's pictures are decoded the first time it is shown: a program
  // that stays in the tray never holds them.
  void setVisible(bool visible) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 public slots:
  // OK and Cancel of a dialog would end it; the main window only hides.
  void accept() override { HideToTray(); }
  void reject() override { HideToTray(); }

 private:
  void OnInit();
  void ReadFaceFiles();
  void BuildControls();
  void SetTrayIcon(int iconId);
  void ShowTextBox(std::string_view textKey);
  void ShowAboutBox();
  void CloseChildDialogs();
  void OnStateReloadTimer();
  // --- lighting panel wiring ---
  void BuildLightingPanel();
  void BuildProfileLibrary();
  void OnTrayAvailabilityChanged(bool available);
  void OnBusyTimer();
  void ShowProgress();
  void ShowApplyState(bool changed);
  void WireControls();
  // `argument`, when given, is put for the question's %s.
  bool AskYesNo(const TextKey& question, const QString& argument = {});
  void SubmitActiveProfile(int slot);
  void ShowFlipSetting();
  void ShowKeyboardState(int activeProfile);
  void FreeConfigurations();
  // The hover and pressed faces, decoded after the first frame: started once
  // it is out, taken into faces_ (waiting for them) before the pointer or a
  // key can bring one up.
  void StartLaterFaces();
  void TakeLaterFaces();

  DeviceLink& link_;
  PresenceState& state_;
  Workspace workspace_;
  std::unique_ptr<QtUiQueue> uiQueue_;
  // After the UI queue it posts to: it stops first.
  std::unique_ptr<DeviceJobQueue> jobs_;
  ConfigDefaultMatrixStore matrixStore_;
  std::unique_ptr<PresenceThreads> threads_;
  SkinPictures pictures_;
  StateFiles faceFiles_;
  StateImages faces_;  // loaded on first show; the buttons point at these members
  std::future<StateImages> laterFaces_;  // see TakeLaterFaces
  bool laterFacesTaken_ = false;
  SkinControls controls_;
  std::unique_ptr<KeyboardPicture> picture_;
  CompositeEditorPort* editor_ = nullptr;
  ProfileLibraryPort* library_ = nullptr;
  std::unique_ptr<ProfileLibraryPort> ownLibrary_;  // the dialog of button 1005
  std::unique_ptr<ProfileBar> bar_;
  std::unique_ptr<CommandRow> commands_;
  int lightingProfile_ = 0;
  // The report rate of each lighting profile, as last read or set.
  std::array<int, kOnboardProfileCount> reportRates_{};
  bool profileButtonRefreshed_ = false;
  CTrayIcon tray_;
  int currentTrayIcon_ = 0;
  int languageIndex_ = 0;
  bool initialised_ = false;
  bool exited_ = false;
  JobActivity activity_;
  int busyFrame_ = 0;
  QTimer busyTimer_;            // kTimerBusy
  QLabel* progress_ = nullptr;  // beside the busy indicator; a child of the window
  QTimer stateReloadTimer_;     // kTimerStateReload
  QPointer<QMessageBox> aboutBox_;
  std::function<void()> releaseInstance_;
  // After the controls they work on and the job queue they send through.
  std::unique_ptr<SkinButtonTints> keyTints_;
  std::unique_ptr<LightingPanel> lighting_;
};

}  // namespace tolvaren
