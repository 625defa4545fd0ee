// The main window: dialog 102, built from Skins/Main.ini. It lives hidden in
// the tray, is opened by the Open command or the keyboard's first connection,
// and is a view of the keyboard session it owns: clicks become the session's
// intents, the session's reports become drawing.
#pragma once

#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "app/command_row.h"
#include "app/composite_editor_port.h"
#include "app/edit_history.h"
#include "app/job_indicator.h"
#include "app/keyboard_picture.h"
#include "app/profile_bar.h"
#include "app/profile_library_port.h"
#include "app/tray_presence.h"
#include "app/window_faces.h"
#include "app/window_messages.h"
#include "files/text_keys.h"
#include "profiles/config_staging.h"
#include "session/keyboard_session.h"
#include "ui/base_dialog.h"
#include "ui/control_ids.h"
#include "ui/skin_window.h"

class QMessageBox;

namespace tolvaren {

class FollowRulesDialog;
class ForegroundFollower;
class LightingPanel;
class MainWindowKeys;
class OtherProgramNotice;
class QtUiQueue;
class SessionBus;
class SkinButtonTints;

// Private messages of the single-instance rule and the start-up, as the
// four-letter tags of their first parameter.
inline constexpr unsigned kTagOpen = 0x4F50454E;  // OPEN
inline constexpr unsigned kTagKill = 0x4C4C494B;  // KILL
inline constexpr unsigned kTagInit = 0x494E4954;  // INIT

class CTolvarenDlg : public CBaseDialog, public KeyPicturePort, private SessionPort {
  Q_OBJECT

 public:
  // backend: the keyboard the session's threads search (null: the process-wide one).
  explicit CTolvarenDlg(std::shared_ptr<HidBackend> backend, QWidget* parent = nullptr);
  ~CTolvarenDlg() override;

  // The window's initialisation: session threads, empty configuration, skin,
  // user data folder, tray icon, INIT, texts. False when the skin could not be loaded.
  bool Initialize();

  // The keyboard session the window shows: its configuration, its jobs.
  KeyboardSession& Session() { return *session_; }
  Workspace& Configuration() { return session_->Configuration(); }

  // Commands of the tray menu and the window (menu 140 and the control ids).
  void OnCommand(int id);
  // The Open command: the window in front when the keyboard is connected (or
  // the desktop has no tray), else the no-keyboard message.
  void OpenCommand();
  // Hides the window, closes the dialogs, removes the tray icon and stops the
  // session, letting a send under way end while the keyboard answers; then
  // the single-instance lock goes and `exited` ends the program.
  void ExitProcedure();
  // Opens Help/index.html; without a program to show it, says where it is.
  void HelpCommand();
  // UM_LANG: the texts of the language index.
  void OnLanguage(int languageIndex);
  // Called by the exit procedure once the session has stopped (a send it
  // let end included): the single-instance lock and socket are let go.
  void SetInstanceRelease(std::function<void()> release) { releaseInstance_ = std::move(release); }
  // Out of sight: hidden while a tray icon can bring it back, minimised when
  // the desktop has no tray.
  void HideToTray();
  bool Initialised() const { return initialised_; }
  bool Exited() const { return exited_; }

  // --- the session's intents, as the window's buttons and menus call them ---
  void Apply();
  // False when the file was refused.
  bool RestoreFile(const std::filesystem::path& path);
  // A profile file the program was started with (or handed by a later
  // start): the Open command, then, with the keyboard connected, the question
  // "MAIN_PROMPT_RESTORE_FILE" naming the file (No the default); Yes restores
  // it. False when nothing was restored.
  bool OfferRestore(const std::filesystem::path& path);
  // False when it was not written (the session says so).
  bool BackupFile(const std::filesystem::path& path);
  // OK: Apply, then hide.
  void OkCommand();
  // Default (1138): asks "MAIN_PROMPT_DEFAULT" (No the default); on Yes the
  // active profile's defaults are restored.
  void DefaultCommand();
  // Menu 144: restore and backup through a file dialog.
  void RestoreCommand();
  void BackupCommand();
  // A profile button (0..2): the lighting profile becomes p, and the keyboard
  // switches to p unless it is already there.
  void SelectProfileButton(int profile);
  // The switch, with the key editor and the profile library as its guards.
  // False when refused.
  bool SwitchProfile(int slot);
  // A report-rate button (0..3): written to the lighting profile's record.
  void SetReportRate(int rate);
  // The flip setting toggled and shown.
  void ToggleFlip();
  // The last edit taken back, or the last taken back made again (Ctrl+Z;
  // Ctrl+Shift+Z and Ctrl+Y; menu 144).
  void Undo();
  void Redo();
  // The window's undo history of this program run.
  EditHistory& History() { return *history_; }

  // Where key clicks open the key editor (none: they do nothing).
  void SetCompositeEditor(CompositeEditorPort* editor);

  // --- what the window shows ---
  ProfileBar& Bar() { return *bar_; }
  // The keyboard picture: key buttons, G keys, Fn (the lighting panel tints
  // them and takes their clicks through it).
  KeyboardPicture& KeyPicture() { return *picture_; }
  // The lighting panel (its controls are the window's).
  LightingPanel& Lighting() { return *lighting_; }
  TrayPresence& Tray() { return tray_; }
  // The keyboard's profile following the application in front (made by Initialize()).
  ForegroundFollower* Follower() { return follower_.get(); }
  // Menu 144's "Profiles for applications": the rules dialog, brought to the
  // front when already open.
  void FollowRulesCommand();
  FollowRulesDialog* RulesDialog() const;
  // The program's object on the session bus (registered by the program, not by the window).
  SessionBus& Bus() { return *bus_; }
  // Menu 144 as its button shows it.
  QMenu& ButtonMenu() { return commands_->ButtonMenu(); }
  // The notice that another program changed the keyboard (shown while
  // the window held changes not yet applied).
  OtherProgramNotice* ChangedByOtherProgramNotice() const { return otherProgramNotice_; }
  // What the keyboard holds becomes what the window shows (the notice's
  // Reload): the session's reload, which ends the undo history.
  void ReloadKeyboard();
  // The keyboard's own profile key made profile (0..2) the active one.
  void KeyboardSwitchedProfile(int profile);
  // Changes in the window, the key editor or the profile library not yet applied.
  bool HoldsUnappliedChanges();
  // The busy indicator (control 1177) is shown.
  bool BusyIndicatorShown() const { return jobIndicator_ && jobIndicator_->Shown(); }
  // The progress beside it ("42 %"), shown for long jobs only.
  QString ProgressText() const { return jobIndicator_ ? jobIndicator_->ProgressText() : QString(); }
  // The skinned control of an id, nullptr when the window has none.
  QWidget* Control(int id) const { return controls_.Find(id); }
  // The message boxes now open, by language key (tests, and the exit procedure).
  QList<QMessageBox*> OpenMessageBoxes() const { return messages_.OpenBoxes(); }

  // --- KeyPicturePort ---
  void RedrawKeyPicture() override;

 signals:
  // The exit procedure has run: the program ends with exit code 0.
  void exited();
  // The progress of a long job, as the window shows it (0..100).
  void jobProgressShown(int percent);

 protected:
  // Enter and Escape neither confirm nor cancel the main window (see also MainWindowKeys).
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The faces decode the first time the window is shown (see WindowFaces).
  void setVisible(bool visible) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 public slots:
  // OK and Cancel of a dialog would end it; the main window only hides.
  void accept() override { HideToTray(); }
  void reject() override { HideToTray(); }

 private:
  // --- SessionPort ---
  void ConnectionChanged(bool connected) override;
  void OpenRequested() override { OpenCommand(); }
  void TrayIconChanged(int icon) override { tray_.ShowIcon(icon); }
  void KeyboardLightingChanged() override;
  void LightingReloadWanted(bool afterKeyboardChange) override;
  void ConfigurationLoaded() override;
  void JobActivityChanged(const JobActivity& activity) override;
  void IntentFinished(SessionIntent intent, SessionOutcome outcome) override;
  bool AskYesNo(std::string_view questionKey) override { return messages_.AskYesNo(questionKey); }
  void ShowText(std::string_view textKey) override;
  void ShowFormattedText(std::string_view textKey, std::string_view argument) override;
  void PendingSendFound(const PendingSend& pending) override;
  // Another process changed the keyboard: reloaded at once, or, while the
  // window holds changes not applied, the notice with its Reload button.
  void KeyboardChangedByOtherProgram() override;

  // The question "MAIN_PENDING_SEND_PROMPT": Yes sends the pending send
  // again, No drops it; closed by the exit, it is left for the next start.
  void OfferResend();

  void OnInit();
  void BuildControls();
  void WireControls();
  void BuildLightingPanel();
  void BuildProfileLibrary();
  void OnTrayAvailabilityChanged(bool available);
  void ShowApplyState(bool changed);
  void ShowFlipSetting();
  void ShowKeyboardState();
  void RefreshProfileButton();
  void ShowUndoItems();
  void StartFollower();
  void ShowFollowLine();
  // A report rate of the profile written and shown; false when that profile
  // is no longer the one the buttons show.
  bool WriteReportRate(int profile, int rate);

  // Before the session, which posts to it; the session before the widgets
  // that point into it.
  std::unique_ptr<QtUiQueue> uiQueue_;
  std::unique_ptr<KeyboardSession> session_;
  std::unique_ptr<EditHistory> history_;
  // The window is making an edit of its own through the session: the
  // configuration it reloads is not a reload of the keyboard's.
  bool ownEdit_ = false;
  // The profile switch under way changes what is shown: it ends the history.
  bool switchReloads_ = false;
  SkinPictures pictures_;
  WindowFaces faces_;  // the buttons point at its pictures
  SkinControls controls_;
  std::unique_ptr<KeyboardPicture> picture_;
  CompositeEditorPort* editor_ = nullptr;
  std::unique_ptr<ProfileLibraryPort> library_;  // the dialog of button 1005
  std::unique_ptr<ProfileBar> bar_;
  std::unique_ptr<CommandRow> commands_;
  TrayPresence tray_;
  WindowMessages messages_{*this};
  std::unique_ptr<JobIndicator> jobIndicator_;
  OtherProgramNotice* otherProgramNotice_ = nullptr;  // owned by the window
  int languageIndex_ = 0;
  bool initialised_ = false;
  bool exited_ = false;
  bool profileButtonRefreshed_ = false;
  // A pending send was found at the connection: asked once its reload is in.
  bool resendOfferDue_ = false;
  QTimer stateReloadTimer_;     // kTimerStateReload
  std::function<void()> releaseInstance_;
  // After the controls they work on.
  std::unique_ptr<SkinButtonTints> keyTints_;
  std::unique_ptr<LightingPanel> lighting_;
  std::unique_ptr<MainWindowKeys> keys_;
  std::unique_ptr<ForegroundFollower> follower_;
  QPointer<FollowRulesDialog> rulesDialog_;
  std::unique_ptr<SessionBus> bus_;
};

}  // namespace tolvaren
