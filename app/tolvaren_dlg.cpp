#include "app/tolvaren_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QThread>
#include <QUrl>
#include <utility>

#include "app/follow_rules_dialog.h"
#include "app/foreground_follower.h"
#include "app/lighting_panel.h"
#include "app/main_window_keys.h"
#include "app/main_window_texts.h"
#include "app/other_program_notice.h"
#include "app/profile_library_dialog.h"
#include "app/qt_ui_queue.h"
#include "app/session_bus.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/settings.h"
#include "files/skin.h"
#include "ui/png_button.h"
#include "ui/skin_catalog.h"

namespace tolvaren {
namespace {

QString Text(const TextKey& key, int languageIndex) {
  return QString::fromStdString(GetText(key, languageIndex));
}

QString MainSkinFile() { return QString::fromStdString(SkinFile("Main.ini").string()); }
QString MainSkinFolder() { return QString::fromStdString(SkinFile("").string()); }

}  // namespace

CTolvarenDlg::CTolvarenDlg(std::shared_ptr<HidBackend> backend, QWidget* parent)
    : CBaseDialog(kMainDialogId, parent, MainSkinFile(), MainSkinFolder()),
      uiQueue_(std::make_unique<QtUiQueue>(*this)),
      session_(std::make_unique<KeyboardSession>(KeyboardSession::Caller::Asynchronous, std::move(backend),
                                                 static_cast<SessionPort&>(*this), uiQueue_.get())),
      history_(std::make_unique<EditHistory>(session_->Configuration(), [this] { RedrawKeyPicture(); })),
      pictures_(::tolvaren::SkinFile(MainWindowSkin().iniFile)),
      faces_(*this) {
  // The window's own shortcuts: the key editor, a window of its own, takes
  // every key for itself.
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this), &QShortcut::activated, this, &CTolvarenDlg::Undo);
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
    connect(new QShortcut(keys, this), &QShortcut::activated, this, &CTolvarenDlg::Redo);
  connect(history_.get(), &EditHistory::changed, this, &CTolvarenDlg::ShowUndoItems);
  // Apply follows the configuration-changed state, whichever thread changes it.
  // (The observer may not call the workspace back: a posted call reads it later.)
  Configuration().SetChangedObserver([this](bool changed) {
    if (QThread::currentThread() == thread()) ShowApplyState(changed);
    else uiQueue_->Post([this] { ShowApplyState(Configuration().ConfigurationChanged()); });
  });
  stateReloadTimer_.setSingleShot(true);
  connect(&stateReloadTimer_, &QTimer::timeout, this, [this] {
    if (lighting_) lighting_->Reload(false, [this](int active) { KeyboardSwitchedProfile(active); });
  });
  connect(&tray_, &TrayPresence::command, this, &CTolvarenDlg::OnCommand);
  connect(&tray_, &TrayPresence::availabilityChanged, this, &CTolvarenDlg::OnTrayAvailabilityChanged);
}

CTolvarenDlg::~CTolvarenDlg() {
  history_->disconnect(this);
  // The session's threads call into this window: they end before any of it goes.
  keys_.reset();
  session_->Stop();
  Configuration().SetChangedObserver({});
}

bool CTolvarenDlg::Initialize() {
  // The skin and language files are read hundreds of times here; they are
  // checked on disk once.
  const IniLookupBatch readsAtOnce;
  initialised_ = false;
  // The listener first, then the monitor. Their first requests queue up until
  // the event loop runs, after this initialisation.
  session_->StartPresence();
  // The picture controls' own pictures decode on another thread meanwhile.
  pictures_.PrepareInBackground(ControlPictureFiles(MainWindowSkin()));
  CreateEmptyImage(Configuration());
  Configuration().SetConfigurationChanged(false);

  SetPicturesOnShow(true);
  if (!ApplySkin()) return false;
  faces_.ReadFiles();
  // Before the controls, which would each be told of the change.
  setWindowIcon(TrayPresence::IconPicture(kTrayIconAbsent));
  BuildControls();
  EnsureUserDataFolder();

  languageIndex_ = GetLanguageIndex();
  session_->SetLanguageIndex(languageIndex_);
  setWindowTitle(Text(text::kMainWindowTitle, languageIndex_));
  tray_.Create(this, languageIndex_);
  // A language file that cannot give the texts is said once, in words of
  // the program's own: every label would otherwise just read "#Error".
  if (const std::string problem = LanguageFileProblem(CheckLanguageFile(languageIndex_)); !problem.empty())
    messages_.ShowUntranslated(kLanguageFileProblemKey, QString::fromStdString(problem));

  // INIT is queued: it runs once the event loop starts. The first
  // connection's OPEN always comes after it, since the monitor posts OPEN only
  // once the PROF handler has run on the event loop.
  QMetaObject::invokeMethod(this, &CTolvarenDlg::OnInit, Qt::QueuedConnection);
  // Every key event of the window passes the window's filter first.
  keys_ = std::make_unique<MainWindowKeys>(*this, MainWindowKeys::Hooks{[this] { return controls_.Find(kIdModeList); },
                                                                         [this] { faces_.TakeLater(); },
                                                                         [this] { HelpCommand(); },
                                                                         [this](QWidget* focus, int arrowKey) {
                                                                           return picture_ && picture_->MoveFocus(focus, arrowKey);
                                                                         }});
  StartFollower();
  OnLanguage(languageIndex_);
  bus_ = std::make_unique<SessionBus>(
      *session_, *lighting_,
      SessionBus::WindowHooks{[this] { return editor_ && editor_->CompositeEditorOpen(); },
                              [this] { return library_ && library_->ProfileLibraryDirty(); },
                              [this](int profile) { SelectProfileButton(profile); }});
  // The application in front as the desktop's feeder reports it.
  connect(bus_.get(), &SessionBus::ForegroundApplicationReported, follower_.get(),
          &ForegroundFollower::ReportForeground);
  return true;
}

void CTolvarenDlg::StartFollower() {
  ForegroundFollower::Hooks hooks;
  hooks.activeProfile = [this] { return session_->ActiveProfile(); };
  // An automatic switch never asks: it waits while a switch would.
  hooks.switchMustWait = [this] { return HoldsUnappliedChanges(); };
  hooks.switchTo = [this](int profile) {
    if (exited_ || !session_->Presence().lastNotifiedConnected.load()) return false;
    SelectProfileButton(profile);
    return true;
  };
  follower_ = std::make_unique<ForegroundFollower>(std::move(hooks));
  connect(follower_.get(), &ForegroundFollower::followChanged, this, &CTolvarenDlg::ShowFollowLine);
  follower_->Start(CurrentDesktopEnvironment());
}

FollowRulesDialog* CTolvarenDlg::RulesDialog() const { return rulesDialog_.data(); }

void CTolvarenDlg::FollowRulesCommand() {
  if (exited_ || !follower_) return;
  if (!rulesDialog_) {
    rulesDialog_ = new FollowRulesDialog(*follower_, languageIndex_, this);
    rulesDialog_->setAttribute(Qt::WA_DeleteOnClose);
  }
  rulesDialog_->show();
  rulesDialog_->raise();
  rulesDialog_->activateWindow();
}

void CTolvarenDlg::ShowFollowLine() {
  if (follower_ && !exited_) tray_.ShowProfileLine(follower_->TrayLine(languageIndex_));
}

void CTolvarenDlg::BuildControls() {
  // The lighting panel's edit fields (the colour numbers, the name of the
  // user mode) are shown only while its switch is on, and take longest to
  // make: the panel makes them when it first shows them.
  controls_.Build(*this, MainWindowSkin(), faces_.Images(), pictures_, {ControlKind::kEdit, ControlKind::kEditableComboBox});
  WireControls();
  ShowApplyState(Configuration().ConfigurationChanged());
  ShowUndoItems();
  BuildLightingPanel();
  jobIndicator_ = std::make_unique<JobIndicator>(controls_, pictures_, *this);
  otherProgramNotice_ = new OtherProgramNotice(*this);
  connect(otherProgramNotice_, &OtherProgramNotice::reloadClicked, this, &CTolvarenDlg::ReloadKeyboard);
}

void CTolvarenDlg::WireControls() {
  // Each group of controls is its own piece; the window connects them to
  // what their commands do.
  picture_ = std::make_unique<KeyboardPicture>(controls_, Configuration(), this);
  picture_->SetEditor(editor_);
  picture_->SetDrawsLegends(SkinIni().GetString(kSkinScreenSection, std::string(kSkinKeyLegendsKey), "0") != "1");
  BuildProfileLibrary();
  // While the lighting panel is on, key clicks paint instead of editing.
  picture_->SetPaintClick([this](int controlId) { return lighting_ && lighting_->KeyClicked(controlId); });
  bar_ = std::make_unique<ProfileBar>(controls_, SkinFile().toStdString(), faces_.Images(), this);
  connect(bar_.get(), &ProfileBar::profileChosen, this, &CTolvarenDlg::SelectProfileButton);
  connect(bar_.get(), &ProfileBar::reportRateChosen, this, &CTolvarenDlg::SetReportRate);
  connect(bar_.get(), &ProfileBar::flipToggled, this, &CTolvarenDlg::ToggleFlip);

  commands_ = std::make_unique<CommandRow>(controls_, SkinWebLinks(SkinIni()), this);
  connect(commands_.get(), &CommandRow::okClicked, this, &CTolvarenDlg::OkCommand);
  connect(commands_.get(), &CommandRow::cancelClicked, this, &CTolvarenDlg::HideToTray);
  connect(commands_.get(), &CommandRow::applyClicked, this, &CTolvarenDlg::Apply);
  connect(commands_.get(), &CommandRow::defaultClicked, this, &CTolvarenDlg::DefaultCommand);
  connect(commands_.get(), &CommandRow::helpClicked, this, &CTolvarenDlg::HelpCommand);
  connect(commands_.get(), &CommandRow::linkNotOpened, this,
          [this](const QString& address) { messages_.ShowNotOpened(text::kLinkNotOpened, address); });
  connect(commands_.get(), &CommandRow::minimizeClicked, this, [this] { showMinimized(); });
  connect(commands_.get(), &CommandRow::closeClicked, this, &CTolvarenDlg::ExitProcedure);
  connect(commands_.get(), &CommandRow::menuCommand, this, &CTolvarenDlg::OnCommand);
  if (auto* macroButton = controls_.Get<CPngButton>(kIdMacroButton))
    connect(macroButton, &QAbstractButton::clicked, this, [this] { picture_->EditMacroKey(); });
  if (auto* profileButton = controls_.Get<CPngButton>(kIdProfileButton))
    connect(profileButton, &QAbstractButton::clicked, this, [this] {
      if (library_) library_->RunProfileLibrary();
    });
  ShowFlipSetting();
}

void CTolvarenDlg::BuildLightingPanel() {
  keyTints_ = std::make_unique<SkinButtonTints>(controls_);
  lighting_ = std::make_unique<LightingPanel>(LightingPanel::Parts{controls_, pictures_,
                                                                   ::tolvaren::SkinFile(MainWindowSkin().iniFile),
                                                                   session_->LightingWrites(), *session_->Jobs(),
                                                                   *keyTints_});
  lighting_->SetProfileSource([this] { return session_->LightingProfile(); });
  lighting_->SetHistory(history_.get());
  // Turning the panel on first re-selects the keyboard's active profile.
  lighting_->SetProfileReselect([this] {
    const int active = session_->ActiveProfile();
    return SwitchProfile(active >= 0 ? active : 0);
  });
}

void CTolvarenDlg::BuildProfileLibrary() {
  CTolvaren_DlgProfile::Hooks hooks;
  hooks.activeProfile = [this] { return session_->ActiveProfile(); };
  hooks.applied = [this](const ProfileLibraryApply& outcome) {
    if (exited_) return;
    // Only rows 0..2 are onboard profiles; a checked file row stays on the PC.
    if (outcome.activeProfile) session_->MakeProfileActive(*outcome.activeProfile);
    session_->Reload();
    RefreshProfileButton();
  };
  library_ = std::make_unique<ProfileLibraryLauncher>(*this, std::move(hooks));
}

void CTolvarenDlg::OnInit() {
  initialised_ = true;
  // No notification area: the window is the only way to reach the program.
  if (CTrayIcon::TrayAvailable()) hide();
  else showNormal();
}

void CTolvarenDlg::OnLanguage(int languageIndex) {
  languageIndex_ = languageIndex;
  session_->SetLanguageIndex(languageIndex_);
  tray_.SetLanguageIndex(languageIndex_);
  messages_.SetLanguageIndex(languageIndex_);
  history_->SetLanguageIndex(languageIndex_);
  if (lighting_) lighting_->SetLanguageIndex(languageIndex_);
  setWindowTitle(Text(text::kMainWindowTitle, languageIndex_));
  TranslateMainWindow(controls_, languageIndex_);
  if (jobIndicator_) jobIndicator_->SetWaitingText(Text(text::kWaitingForOtherProgram, languageIndex_));
  if (otherProgramNotice_)
    otherProgramNotice_->SetTexts(Text(text::kChangedByOtherProgram, languageIndex_),
                                  Text(text::kChangedByOtherProgramReload, languageIndex_));
  if (bar_) bar_->Translate(languageIndex_);
  if (commands_) commands_->Translate(languageIndex_);
  ShowUndoItems();
  if (profileButtonRefreshed_) RefreshProfileButton();
  ShowFollowLine();
  RedrawKeyPicture();
}

void CTolvarenDlg::OnCommand(int id) {
  switch (id) {
    case kCmdOpen: OpenCommand(); break;
    case kCmdAbout:
      messages_.ShowAbout(commands_ ? commands_->Links().site : QUrl(QString::fromUtf8(kDefaultLinkAddress.data())));
      break;
    case kCmdExit: ExitProcedure(); break;
    case kCmdRestore: RestoreCommand(); break;
    case kCmdBackup: BackupCommand(); break;
    case kCmdUndo: Undo(); break;
    case kCmdRedo: Redo(); break;
    case kCmdFollowRules: FollowRulesCommand(); break;
    default: break;
  }
}

void CTolvarenDlg::OpenCommand() {
  if (exited_) return;
  const bool connected = session_->Presence().lastNotifiedConnected.load();
  if (connected || !CTrayIcon::TrayAvailable()) {
    showNormal();
    raise();
    activateWindow();
  }
  if (!connected) ShowText(text::kNoKeyboardConnected.key);
}

void CTolvarenDlg::HideToTray() {
  if (CTrayIcon::TrayAvailable() || exited_) hide();
  else showMinimized();
}

void CTolvarenDlg::OnTrayAvailabilityChanged(bool available) {
  // The notification area went away while the window was out of sight: bring
  // the window back where the user can reach it.
  if (!available && !exited_ && initialised_ && isHidden()) showMinimized();
}

void CTolvarenDlg::HelpCommand() {
  const QString page = QString::fromStdString(HelpPagePath().string());
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page))) messages_.ShowNotOpened(text::kHelpPageNotOpened, page);
}

void CTolvarenDlg::ShowApplyState(bool changed) {
  // Apply is enabled exactly while there is something to send.
  if (commands_) commands_->ShowApplyEnabled(!exited_ && changed);
  // A switch that waited for the changes to be sent or given up may go now
  // (from the event loop: this may be the workspace's observer, under its lock).
  if (follower_ && !changed)
    QMetaObject::invokeMethod(follower_.get(), &ForegroundFollower::Recheck, Qt::QueuedConnection);
}

void CTolvarenDlg::JobActivityChanged(const JobActivity& activity) {
  // The tray says what is being sent while a long job runs.
  const QString jobLine = jobIndicator_ ? jobIndicator_->Show(activity) : QString();
  tray_.ShowJobLine(jobLine);
  if (!jobLine.isEmpty()) emit jobProgressShown(activity.Percent());
}

bool CTolvarenDlg::RestoreFile(const std::filesystem::path& path) {
  return !exited_ && session_->RestoreFile(path) != SessionOutcome::Refused;
}

bool CTolvarenDlg::BackupFile(const std::filesystem::path& path) {
  return session_->BackupFile(path) == SessionOutcome::Done;
}

bool CTolvarenDlg::OfferRestore(const std::filesystem::path& path) {
  OpenCommand();
  if (exited_ || !session_->Presence().lastNotifiedConnected.load()) return false;
  const QString name = QString::fromStdString(path.filename().string());
  return messages_.AskYesNo(text::kRestoreFileConfirm.key, name) && RestoreFile(path);
}

void CTolvarenDlg::Apply() {
  if (exited_) return;
  history_->SendAsked();
  session_->Apply();
}

void CTolvarenDlg::OkCommand() {
  Apply();
  HideToTray();
}

void CTolvarenDlg::DefaultCommand() {
  if (exited_ || !AskYesNo(text::kRestoreDefaultsConfirm.key)) return;
  // One step, sent at once by the Apply the defaults make.
  history_->BeginConfigurationEdit();
  ownEdit_ = true;
  session_->RestoreDefaults();
  ownEdit_ = false;
  history_->EndConfigurationEdit(&text::kUndoStepDefaultKeys);
  history_->SendAsked();
}

void CTolvarenDlg::RestoreCommand() {
  if (const auto chosen = QtProfileLibraryFiles(this).ChooseProfileFile(UserDataFolder())) RestoreFile(*chosen);
}

void CTolvarenDlg::BackupCommand() {
  // The same save dialog as the profile library's Add: ".fwc", asking before overwriting.
  if (const auto chosen = QtProfileLibraryFiles(this).ChooseNewProfileFile(UserDataFolder() / "")) BackupFile(*chosen);
}

void CTolvarenDlg::SelectProfileButton(int profile) {
  if (exited_ || profile < 0 || profile >= kOnboardProfileCount) return;
  session_->SetLightingProfile(profile);
  bar_->ShowReportRate(session_->ReportRate(profile));
  // An unread active profile counts as different from every button.
  if (session_->ActiveProfile() == profile || !SwitchProfile(profile)) return;
  bar_->ShowActiveProfile(profile);
  if (lighting_) {
    lighting_->SetSwitch(false);
    lighting_->Reload(true);
  }
}

bool CTolvarenDlg::SwitchProfile(int slot) {
  if (exited_) return false;
  if (slot >= SlotCount()) slot = 0;
  SwitchGuards guards;
  guards.keyEditorOpen = editor_ && editor_->CompositeEditorOpen();
  guards.otherUnsentChanges = library_ && library_->ProfileLibraryDirty();
  // A re-selection of the active profile with nothing unsent (the lighting
  // switch's) leaves the configuration as it is, and its history with it.
  const bool reloads = slot != session_->ActiveProfile() || guards.otherUnsentChanges ||
                       Configuration().ConfigurationChanged();
  guards.nothingUnsent = [this, slot] {
    if (library_ && library_->ProfileLibraryOpen()) library_->ShowSwitchedProfile(slot);
  };
  if (session_->SwitchProfile(slot, guards) == SessionOutcome::Refused) return false;
  // Its end comes later, queued.
  switchReloads_ = switchReloads_ || reloads;
  return true;
}

void CTolvarenDlg::SetReportRate(int rate) {
  if (exited_ || rate < 0 || rate > kMaxReportRate) return;
  const int profile = session_->LightingProfile();
  const int before = session_->ReportRate(profile);
  WriteReportRate(profile, rate);
  if (before != rate) {
    history_->PushImmediate(
        text::kUndoStepReportRate, [this, profile, before] { return WriteReportRate(profile, before); },
        [this, profile, rate] { return WriteReportRate(profile, rate); });
  }
}

bool CTolvarenDlg::WriteReportRate(int profile, int rate) {
  if (exited_ || profile != session_->LightingProfile()) return false;
  // Refused writes are not reported: the buttons show what was asked.
  bar_->ShowReportRate(rate);
  session_->SetReportRate(rate);
  return true;
}

void CTolvarenDlg::Undo() {
  if (!exited_) history_->Undo();
}

void CTolvarenDlg::Redo() {
  if (!exited_) history_->Redo();
}

void CTolvarenDlg::ShowUndoItems() {
  if (commands_)
    commands_->ShowUndoItems(
        {history_->UndoItemText(), history_->CanUndo(), history_->RedoItemText(), history_->CanRedo()});
}

void CTolvarenDlg::ToggleFlip() {
  WriteFlipSetting(!ReadFlipSetting());
  ShowFlipSetting();
}

void CTolvarenDlg::ShowFlipSetting() {
  const bool flipped = ReadFlipSetting();
  if (picture_) picture_->ApplyFlip(flipped);
  if (bar_) bar_->ShowFlip(flipped);
}

void CTolvarenDlg::ShowKeyboardState() {
  if (!bar_) return;
  bar_->ShowActiveProfile(session_->ActiveProfile());
  bar_->ShowReportRate(session_->ReportRate(session_->LightingProfile()));
}

void CTolvarenDlg::RefreshProfileButton() {
  auto* button = controls_.Get<CPngButton>(kIdProfileButton);
  if (!button) return;
  // The caption names the keyboard's active profile.
  const int active = session_->ActiveProfile();
  const TextKey* names[] = {&text::kProfile1, &text::kProfile2, &text::kProfile3};
  const QString caption = active >= 0 && active < kOnboardProfileCount ? Text(*names[active], languageIndex_)
                                                                       : Text(text::kDefaultProfileName, languageIndex_);
  button->setText(caption);
  button->SetTooltip(Text(text::kProfileButtonTip, languageIndex_) + caption, true);
  profileButtonRefreshed_ = true;
}

void CTolvarenDlg::RedrawKeyPicture() {
  if (!picture_) return;
  picture_->Redraw(session_->ActivePage(), languageIndex_);
  ShowFlipSetting();
}

void CTolvarenDlg::SetCompositeEditor(CompositeEditorPort* editor) {
  editor_ = editor;
  if (picture_) picture_->SetEditor(editor);
}

// --- the session's reports ---

void CTolvarenDlg::ConnectionChanged(bool connected) {
  if (connected) return;
  if (otherProgramNotice_) otherProgramNotice_->hide();
  // The keyboard went away: its dialogs close and the window hides, away
  // from whatever the dialogs left focused.
  messages_.CloseDialogs();
  for (const int id : {kIdModeList, kIdReportRate1}) {
    if (QWidget* control = controls_.Find(id)) control->setFocus();
  }
  HideToTray();
}

void CTolvarenDlg::ConfigurationLoaded() {
  // What the keyboard holds was loaded anew: the history no longer describes it.
  if (!ownEdit_) history_->Clear();
  RedrawKeyPicture();
}

void CTolvarenDlg::KeyboardChangedByOtherProgram() {
  // Without the keyboard there is nothing to reload: the connection reloads it.
  if (exited_ || !otherProgramNotice_ || !session_->Link().Connected()) return;
  // Changes not yet applied stay until the user chooses to drop them.
  if (!HoldsUnappliedChanges()) return ReloadKeyboard();
  // On the seam between the keyboard picture and the panels below it, where
  // it hides no control: 20 pixels above the report-rate buttons.
  const QWidget* below = controls_.Find(kIdReportRate1);
  otherProgramNotice_->ShowNotice(below ? below->geometry().top() - 20 : height() / 2);
}

void CTolvarenDlg::KeyboardSwitchedProfile(int profile) {
  if (exited_ || profile == session_->ActiveProfile()) return;
  session_->NoteActiveProfile(profile);
  // What the window shows is another profile's now: reloaded as at a
  // connection, unless changes not yet applied would be lost by it.
  if (!HoldsUnappliedChanges()) return ReloadKeyboard();
  ShowKeyboardState();
  RefreshProfileButton();
  if (follower_) follower_->Recheck();
}

bool CTolvarenDlg::HoldsUnappliedChanges() {
  return Configuration().ConfigurationChanged() || (library_ && library_->ProfileLibraryDirty()) ||
         (editor_ && editor_->CompositeEditorOpen());
}

void CTolvarenDlg::ReloadKeyboard() {
  if (exited_) return;
  if (otherProgramNotice_) otherProgramNotice_->hide();
  // Its end clears the history (IntentFinished) and shows the keyboard's state.
  session_->Reload();
}

void CTolvarenDlg::KeyboardLightingChanged() {
  if (!exited_) stateReloadTimer_.start(0);
}

void CTolvarenDlg::LightingReloadWanted(bool afterKeyboardChange) {
  if (lighting_) lighting_->Reload(afterKeyboardChange);
}

void CTolvarenDlg::IntentFinished(SessionIntent intent, SessionOutcome outcome) {
  if (exited_) return;
  switch (intent) {
    case SessionIntent::Apply:
      history_->SendEnded(outcome == SessionOutcome::Done);
      // What the window sent is now what the keyboard holds.
      if (outcome == SessionOutcome::Done && otherProgramNotice_) otherProgramNotice_->hide();
      break;
    // Reloads of what the keyboard holds (a restore sends, then shows, the file).
    case SessionIntent::SwitchProfile:
      if (std::exchange(switchReloads_, false)) history_->Clear();
      break;
    case SessionIntent::RestoreFile:
    case SessionIntent::ResendPending: history_->Clear(); break;
    case SessionIntent::Reload:
      if (outcome != SessionOutcome::Cancelled) history_->Clear();
      break;
    default: break;
  }
  if (intent == SessionIntent::Reload && outcome != SessionOutcome::Cancelled) {
    ShowKeyboardState();
    RefreshProfileButton();
    // Asked from the event loop, not from inside the reload's end.
    if (std::exchange(resendOfferDue_, false))
      QMetaObject::invokeMethod(this, &CTolvarenDlg::OfferResend, Qt::QueuedConnection);
  }
  if (intent == SessionIntent::SwitchProfile) {
    RedrawKeyPicture();
    RefreshProfileButton();
  }
  // The active profile may be known or different now.
  if (follower_) follower_->Recheck();
}

void CTolvarenDlg::ShowText(std::string_view textKey) {
  if (!exited_) messages_.ShowText(textKey);
}

void CTolvarenDlg::PendingSendFound(const PendingSend& pending) {
  static_cast<void>(pending);
  // The connection's reload, queued just before, replaces the working
  // configuration when it ends: a resend queued before then would be undone.
  resendOfferDue_ = true;
}

void CTolvarenDlg::OfferResend() {
  if (exited_) return;
  const bool yes = AskYesNo(text::kResendPendingConfirm.key);
  // The exit closes the question without an answer.
  if (exited_) return;
  if (yes) session_->ResendPending();
  else session_->DiscardPendingSend();
}

void CTolvarenDlg::ShowFormattedText(std::string_view textKey, std::string_view argument) {
  if (!exited_) messages_.ShowFormattedText(textKey, argument);
}

// --- window events ---

void CTolvarenDlg::keyPressEvent(QKeyEvent* event) {
  // Enter and Escape neither confirm nor cancel the main window.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: CBaseDialog::keyPressEvent(event);
  }
}

void CTolvarenDlg::setVisible(bool visible) {
  // The lighting preview runs only while the window can be seen.
  if (lighting_) lighting_->SetWindowShown(visible && !isMinimized());
  // Painting comes from the event loop, after this.
  if (visible && faces_.ShowDecoding([&] { CBaseDialog::setVisible(visible); })) update();
  else CBaseDialog::setVisible(visible);
}

void CTolvarenDlg::paintEvent(QPaintEvent* event) {
  CBaseDialog::paintEvent(event);
  faces_.FramePainted();
}

void CTolvarenDlg::changeEvent(QEvent* event) {
  CBaseDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && lighting_) lighting_->SetWindowShown(isVisible() && !isMinimized());
}

void CTolvarenDlg::closeEvent(QCloseEvent* event) {
  // Closing the window from outside (the window manager) hides it; only the
  // exit procedure ends the program.
  if (exited_) return CBaseDialog::closeEvent(event);
  event->ignore();
  HideToTray();
}

void CTolvarenDlg::ExitProcedure() {
  if (exited_) return;
  exited_ = true;
  hide();
  messages_.CloseDialogs();
  tray_.Remove();
  stateReloadTimer_.stop();
  // A send under way runs to its end while the keyboard answers, and is cut
  // short (its transfer closed) once it stops answering or the deadline has
  // passed; queued jobs are dropped. The wait holds this thread, which the
  // job's thread only posts to, so nothing waits back. The instance is let go
  // only afterwards, so that a new start cannot talk to the keyboard over
  // the send. The window and the tray icon leave the screen first.
  if (session_->Jobs()->Busy()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  session_->Stop(KeyboardSession::StopMode::Drain);
  if (releaseInstance_) releaseInstance_();
  messages_.CloseBoxes();
  emit exited();
}

}  // namespace tolvaren
