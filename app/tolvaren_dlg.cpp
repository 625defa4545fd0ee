#include "app/tolvaren_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QThread>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "app/lighting_panel.h"
#include "app/profile_library_dialog.h"
#include "app/qt_ui_queue.h"
#include "config/lighting_model.h"
#include "files/skin.h"
#include "keys/key_buttons.h"
#include "files/ini_file.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/settings.h"
#include "profiles/factory_copy.h"
#include "ui/color_static.h"
#include "ui/menu_resources.h"
#include "ui/png_button.h"
#include "keys/key_buttons.h"
#include "ui/skin_catalog.h"

namespace tolvaren {
namespace {

QString Text(const TextKey& key, int languageIndex) {
  return QString::fromStdString(GetText(key, languageIndex));
}

QString MainSkinFile() { return QString::fromStdString(SkinFile("Main.ini").string()); }
QString MainSkinFolder() { return QString::fromStdString(SkinFile("").string()); }

// The skin's accent colour (the theme's highlight).
const QColor kAccentColour(0x00, 0xC2, 0xFF);

// The property under which a message box keeps the key of its text.
constexpr char kTextKeyProperty[] = "tolvarenTextKey";

}  // namespace

void TranslateTrayMenu(QMenu& popup, int languageIndex) {
  const std::pair<int, const TextKey*> items[] = {
      {kCmdOpen, &text::kTrayMenuOpen}, {kCmdAbout, &text::kTrayMenuAbout}, {kCmdExit, &text::kTrayMenuExit}};
  for (const auto& [command, key] : items) {
    if (QAction* item = FindMenuItem(popup, command)) item->setText(Text(*key, languageIndex));
  }
}

QIcon CTolvarenDlg::TrayIconPicture(int iconId) {
  return QIcon(QString::fromStdString((ProgramFolder() / TrayIconFile(iconId)).string()));
}

CTolvarenDlg::CTolvarenDlg(Services services, QWidget* parent)
    : CBaseDialog(kMainDialogId, parent, MainSkinFile(), MainSkinFolder()),
      link_(services.link),
      state_(services.state),
      uiQueue_(std::make_unique<QtUiQueue>(*this)),
      jobs_(std::make_unique<DeviceJobQueue>(services.link, *uiQueue_, this, this)),
      pictures_(::tolvaren::SkinFile(MainWindowSkin().iniFile)) {
  threads_ = std::make_unique<PresenceThreads>(link_, state_, PresenceHooks{*uiQueue_, *this, matrixStore_},
                                               std::move(services.backend));
  // Apply follows the configuration-changed state, whichever thread changes it.
  // (The observer may not call the workspace back: a posted call reads it later.)
  workspace_.SetChangedObserver([this](bool changed) {
    if (QThread::currentThread() == thread()) ShowApplyState(changed);
    else uiQueue_->Post([this] { ShowApplyState(workspace_.ConfigurationChanged()); });
  });
  busyTimer_.setInterval(kBusyFrameMs);
  connect(&busyTimer_, &QTimer::timeout, this, &CTolvarenDlg::OnBusyTimer);
  stateReloadTimer_.setSingleShot(true);
  connect(&stateReloadTimer_, &QTimer::timeout, this, &CTolvarenDlg::OnStateReloadTimer);
  connect(&tray_, &CTrayIcon::command, this, &CTolvarenDlg::OnCommand);
  connect(&tray_, &CTrayIcon::trayAvailabilityChanged, this, &CTolvarenDlg::OnTrayAvailabilityChanged);
}

CTolvarenDlg::~CTolvarenDlg() {
  // The threads call into this window: they end before any of it goes.
  if (qApp) qApp->removeEventFilter(this);
  jobs_->Stop();
  threads_->Stop();
  workspace_.SetChangedObserver({});
}

bool CTolvarenDlg::Initialize() {
  // The skin and language files are read hundreds of times here; they are
  // checked on disk once.
  const IniLookupBatch readsAtOnce;
  initialised_ = false;
  state_.activeProfile.Reset();

  // The listener first, then the monitor. Their first requests queue up until
  // the event loop runs, after this initialisation.
  threads_->Start();
  // The picture controls' own pictures decode on another thread meanwhile.
  pictures_.PrepareInBackground(ControlPictureFiles(MainWindowSkin()));

  CreateEmptyImage(workspace_);
  SetConfigurationChanged(false);

  SetPicturesOnShow(true);
  if (!ApplySkin()) return false;
  ReadFaceFiles();
  // Not first: the picture readers load on another thread meanwhile. Before
  // the controls, which would each be told of the change.
  const QIcon appIcon = TrayIconPicture(kTrayIconAbsent);
  setWindowIcon(appIcon);
  BuildControls();
  EnsureUserDataFolder();

  languageIndex_ = GetLanguageIndex();
  setWindowTitle(Text(text::kMainWindowTitle, languageIndex_));

  tray_.SetMenuCallback([this](QMenu& popup) { TranslateTrayMenu(popup, languageIndex_); });
  tray_.Create(this, Text(text::kTrayTooltip, languageIndex_), appIcon, kTrayMenuId);
  currentTrayIcon_ = kTrayIconAbsent;

  // INIT is queued: it runs once the event loop starts. The first
  // connection's OPEN always comes after it, since the monitor posts OPEN only
  // once the PROF handler has run on the event loop.
  QMetaObject::invokeMethod(this, &CTolvarenDlg::OnInit, Qt::QueuedConnection);
  // Every key event of the window passes the window's filter first.
  qApp->installEventFilter(this);
  OnLanguage(languageIndex_);
  return true;
}

void CTolvarenDlg::ReadFaceFiles() {
  std::string* names[] = {&faceFiles_.normal, &faceFiles_.hover, &faceFiles_.pressed, &faceFiles_.disabled,
                          &faceFiles_.extra};
  for (std::size_t i = 0; i < std::size(names); ++i) *names[i] = SkinIni().GetString("SCREEN", kMainStateKeys[i], "");
}

void CTolvarenDlg::BuildControls() {
  // The lighting panel's edit fields (the colour numbers, the name of the
  // user mode) are shown only while its switch is on, and take longest to
  // make: the panel makes them when it first shows them.
  controls_.Build(*this, MainWindowSkin(), faces_, pictures_, {ControlKind::kEdit, ControlKind::kEditableComboBox});

  WireControls();
  ShowApplyState(workspace_.ConfigurationChanged());
  BuildLightingPanel();
  // Shown only while a job runs; the progress of a long one beside it.
  if (QWidget* busy = controls_.Find(kIdBusyIndicator)) {
    busy->setVisible(activity_.busy);
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("jobProgress"));
    QPalette palette = progress_->palette();
    palette.setColor(QPalette::WindowText, kAccentColour);
    progress_->setPalette(palette);
    progress_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    progress_->setGeometry(busy->geometry().right() + 4, busy->geometry().top(), 48, busy->height());
    progress_->hide();
  }
}

void CTolvarenDlg::WireControls() {
  // Each group of controls is its own piece; the window connects them to
  // what their commands do.
  picture_ = std::make_unique<KeyboardPicture>(controls_, workspace_, this);
  picture_->SetEditor(editor_);
  BuildProfileLibrary();
  // While the lighting panel is on, key clicks paint instead of editing.
  picture_->SetPaintClick([this](int controlId) { return lighting_ && lighting_->KeyClicked(controlId); });
  bar_ = std::make_unique<ProfileBar>(controls_, SkinFile().toStdString(), faces_, this);
  connect(bar_.get(), &ProfileBar::profileChosen, this, &CTolvarenDlg::SelectProfileButton);
  connect(bar_.get(), &ProfileBar::reportRateChosen, this, &CTolvarenDlg::SetReportRate);
  connect(bar_.get(), &ProfileBar::flipToggled, this, &CTolvarenDlg::ToggleFlip);

  const std::string site = SkinIni().GetString(kSkinScreenSection, "Link", std::string(kDefaultLinkAddress));
  const WebLinks links{QUrl(QString::fromStdString(site)),
                       QUrl(QString::fromStdString(SkinIni().GetString(kSkinScreenSection, "FacebookLink", site))),
                       QUrl(QString::fromStdString(SkinIni().GetString(kSkinScreenSection, "TwitterLink", site)))};
  commands_ = std::make_unique<CommandRow>(controls_, links, this);
  connect(commands_.get(), &CommandRow::okClicked, this, &CTolvarenDlg::OkCommand);
  connect(commands_.get(), &CommandRow::cancelClicked, this, &CTolvarenDlg::HideToTray);
  connect(commands_.get(), &CommandRow::applyClicked, this, &CTolvarenDlg::Apply);
  connect(commands_.get(), &CommandRow::defaultClicked, this, &CTolvarenDlg::DefaultCommand);
  connect(commands_.get(), &CommandRow::helpClicked, this, &CTolvarenDlg::HelpCommand);
  connect(commands_.get(), &CommandRow::linkNotOpened, this,
          [this](const QString& address) { ShowNotOpened(text::kLinkNotOpened, address); });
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

void CTolvarenDlg::OnInit() {
  initialised_ = true;
  if (CTrayIcon::TrayAvailable()) {
    hide();
  } else {
    // No notification area: the window is the only way to reach the program.
    showNormal();
  }
}

void CTolvarenDlg::OnLanguage(int languageIndex) {
  languageIndex_ = languageIndex;
  if (lighting_) lighting_->SetLanguageIndex(languageIndex_);
  setWindowTitle(Text(text::kMainWindowTitle, languageIndex_));
  const std::pair<int, const TextKey*> tips[] = {
      {kIdMinimize, &text::kMinimizeButtonTip}, {kIdMenu, &text::kMenuButtonTip}, {kIdClose, &text::kCloseButtonTip}};
  for (const auto& [id, key] : tips) {
    if (auto* button = controls_.Get<CPngButton>(id)) button->SetTooltip(Text(*key, languageIndex_), true);
  }
  // Captions and labels, each from the section its control names.
  for (const SkinControlEntry& control : MainWindowSkin().controls) {
    if (control.reader == SkinReader::kControlAt) continue;
    const bool hasText = !control.captionText.key.empty();
    const QString caption =
        hasText ? Text(control.captionText, languageIndex_) : QString::fromStdString(control.caption);
    if (auto* label = qobject_cast<ColorStatic*>(controls_.Find(control.id))) {
      label->setText(caption);
    } else if (auto* button = qobject_cast<CPngButton*>(controls_.Find(control.id));
               button && hasText) {
      button->setText(caption);
      SetCaptionLook(*button, CaptionLook::MainWindow);
    }
  }
  if (commands_) commands_->Translate(languageIndex_);
  if (profileButtonRefreshed_) RefreshProfileButton();
  RedrawKeyPicture();
}

void CTolvarenDlg::OnCommand(int id) {
  switch (id) {
    case kCmdOpen: OpenCommand(); break;
    case kCmdAbout: ShowAboutBox(); break;
    case kCmdExit: ExitProcedure(); break;
    case kCmdRestore: RestoreCommand(); break;
    case kCmdBackup: BackupCommand(); break;
    default: break;
  }
}

void CTolvarenDlg::OpenCommand() {
  if (exited_) return;
  const bool connected = state_.lastNotifiedConnected.load();
  const bool trayAvailable = CTrayIcon::TrayAvailable();
  if (connected || !trayAvailable) {
    showNormal();
    raise();
    activateWindow();
  }
  if (!connected) ShowTextBox(text::kNoKeyboardConnected.key);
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
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page))) ShowNotOpened(text::kHelpPageNotOpened, page);
}

void CTolvarenDlg::ShowNotOpened(const TextKey& key, const QString& target) {
  // No program took the page or address: say what it is, so that the user
  // can open it by hand.
  QString message = Text(key, languageIndex_);
  message.replace(QStringLiteral("%s"), target);
  auto* box = new QMessageBox(QMessageBox::Information, QString(), message, QMessageBox::Ok, this);
  box->setProperty(kTextKeyProperty, QString::fromUtf8(key.key.data(), qsizetype(key.key.size())));
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

void CTolvarenDlg::ShowApplyState(bool changed) {
  // Apply is enabled exactly while there is something to send.
  if (commands_) commands_->ShowApplyEnabled(!exited_ && changed);
}

bool CTolvarenDlg::BusyIndicatorShown() const {
  const QWidget* busy = controls_.Find(kIdBusyIndicator);
  return busy && !busy->isHidden();
}

QString CTolvarenDlg::ProgressText() const {
  if (const QLabel* label = progress_; label && !label->isHidden()) return label->text();
  return {};
}

void CTolvarenDlg::JobActivityChanged(const JobActivity& activity) {
  const bool started = activity.busy && !activity_.busy;
  activity_ = activity;
  auto* busy = controls_.Get<CPngButton>(kIdBusyIndicator);
  if (started) {
    busyFrame_ = 0;
    if (busy) busy->SetPicture(pictures_.Get(BusyFramePicture(busyFrame_)));
    busyTimer_.start();
  } else if (!activity.busy) {
    busyTimer_.stop();
  }
  if (busy) busy->setVisible(activity.busy);
  ShowProgress();
}

void CTolvarenDlg::ShowProgress() {
  const bool longJob = activity_.busy && activity_.planned > kLongJobExchanges;
  const QString percent = QStringLiteral("%1 %").arg(activity_.Percent());
  if (progress_) {
    progress_->setText(percent);
    progress_->setVisible(longJob);
  }
  // The tray says what is being sent while a long job runs.
  QString tip = Text(text::kTrayTooltip, languageIndex_);
  if (longJob) tip += QStringLiteral("\n") + QString::fromStdString(activity_.name) + QStringLiteral(": ") + percent;
  if (tray_.IsCreated() && tray_.Tip() != tip) tray_.SetTip(tip);
  if (longJob) emit jobProgressShown(activity_.Percent());
}

void CTolvarenDlg::SendWorkingConfiguration(bool allProfiles, const TextKey& jobName,
                                            std::function<void(const CheckedSend&)> after) {
  const std::size_t capacity = state_.macroCapacity.load();
  const bool readBack = ReadReadBackSetting();
  auto outcome = std::make_shared<CheckedSend>();
  Jobs().Submit(
      GetText(jobName, languageIndex_),
      [this, outcome, capacity, allProfiles, readBack](JobContext& job) {
        *outcome = SendAndCheck(workspace_, job.Commands(), capacity, job.Messages(), allProfiles, readBack);
        return outcome->Succeeded() ? result::Success : result::NoReply;
      },
      [this, outcome, after = std::move(after)](const JobOutcome& job) {
        if (exited_) return;
        if (job.end == JobEnd::Cancelled) *outcome = CheckedSend{};
        if (outcome->Succeeded()) workspace_.ClearChangedSince(outcome->editSerial);
        if (outcome->checked && !outcome->kept) {
          SetConfigurationChanged(true);
          ShowTextBox(text::kConfigurationNotKept.key);
        }
        if (after) after(*outcome);
      });
}

void CTolvarenDlg::Apply() {
  if (exited_ || !ConfigurationChanged()) return;
  bool staged = false;
  {
    const LockedImage working = workspace_.Working();
    staged = SaveStage(workspace_);
  }
  // The configuration counts as sent only when the stage file was saved too.
  SendWorkingConfiguration(false, text::kSendJobName, [this, staged](const CheckedSend&) {
    if (!staged) SetConfigurationChanged(true);
  });
}

bool CTolvarenDlg::RestoreFile(const std::filesystem::path& path) {
  if (exited_) return false;
  auto loaded = std::make_unique<ConfigImage>();
  const ProfileCheck check = ValidateProfileFile(path);
  if (IsHeaderFault(check)) ShowFormattedText(text::kInvalidProfileFile.key, path.string());
  if (check != ProfileCheck::Valid || LoadProfileFile(path, *loaded) != ProfileLoad::Ok) {
    ShowTextBox(text::kProfileFileNotLoaded.key);
    return false;
  }
  {
    const LockedImage working = workspace_.Working();
    *working = std::move(*loaded);
    SaveStage(workspace_);
    RedrawKeyPicture();
  }
  SendWorkingConfiguration(true, text::kRestoreJobName, [this](const CheckedSend& sent) {
    // Unless the keyboard took it, the window shows what the keyboard does not
    // hold: it stays changed, so that Apply can send it again.
    if (sent.Succeeded()) return;
    SetConfigurationChanged(true);
    if (sent.sent != SendResult::Sent) ShowTextBox(text::kNoKeyboardConnected.key);
  });
  return true;
}

void CTolvarenDlg::OkCommand() {
  Apply();
  HideToTray();
}

bool CTolvarenDlg::OfferRestore(const std::filesystem::path& path) {
  OpenCommand();
  if (exited_ || !state_.lastNotifiedConnected.load()) return false;
  const QString name = QString::fromStdString(path.filename().string());
  return AskYesNo(text::kRestoreFileConfirm, name) && RestoreFile(path);
}

bool CTolvarenDlg::AskYesNo(const TextKey& question, const QString& argument) {
  QString message = Text(question, languageIndex_);
  if (!argument.isNull()) message.replace(QStringLiteral("%s"), argument);
  QMessageBox box(QMessageBox::Question, QString(), message, QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::No);
  box.setProperty(kTextKeyProperty, QString::fromUtf8(question.key.data(), qsizetype(question.key.size())));
  return box.exec() == QMessageBox::Yes;
}

void CTolvarenDlg::DefaultCommand() {
  if (!exited_ && AskYesNo(text::kRestoreDefaultsConfirm)) RestoreDefaultKeys();
}

void CTolvarenDlg::RestoreDefaultKeys() {
  if (exited_) return;
  {
    const LockedImage working = workspace_.Working();
    const int page = ActivePage();
    for (int g = 0; g < int(kGButtonControlIds.size()); ++g) working->Record(page, kFirstGKeySlot + g) = KeyAction{};
    for (const KeyButton& key : KeyButtons()) {
      if (const std::optional<int> slot = key.code ? KeySlotOfCode(key.code) : std::nullopt)
        working->Record(page, *slot) = KeyAction{};
    }
    RedrawKeyPicture();
  }
  workspace_.MarkChanged();
  Apply();
}

void CTolvarenDlg::RestoreCommand() {
  if (const auto chosen = QtProfileLibraryFiles(this).ChooseProfileFile(UserDataFolder())) RestoreFile(*chosen);
}

void CTolvarenDlg::BackupCommand() {
  // The same save dialog as the profile library's Add: ".fwc", asking before overwriting.
  if (const auto chosen = QtProfileLibraryFiles(this).ChooseNewProfileFile(UserDataFolder() / "")) BackupFile(*chosen);
}

bool CTolvarenDlg::BackupFile(const std::filesystem::path& path) {
  // A file write, no keyboard: it runs here.
  const LockedImage working = workspace_.Working();
  return SaveImage(workspace_, path);
}

void CTolvarenDlg::SelectProfileButton(int profile) {
  if (exited_ || profile < 0 || profile >= kOnboardProfileCount) return;
  lightingProfile_ = profile;
  bar_->ShowReportRate(reportRates_[std::size_t(profile)]);
  // An unread active profile counts as different from every button.
  if (state_.activeProfile.Get() == profile) return;
  if (!SwitchProfile(profile)) return;
  bar_->ShowActiveProfile(profile);
  if (lighting_) {
    lighting_->SetSwitch(false);
    lighting_->Reload(true);
  }
}

bool CTolvarenDlg::SwitchProfile(int slot) {
  if (exited_) return false;
  if (slot >= SlotCount()) slot = 0;
  if (editor_ && editor_->CompositeEditorOpen()) {
    ShowTextBox(text::kCloseKeyEditorBeforeSwitch.key);
    return false;
  }
  // One switch prompt at a time in the whole program.
  static std::atomic<bool> promptShowing{false};
  const bool libraryDirty = library_ && library_->ProfileLibraryDirty();
  if (libraryDirty || ConfigurationChanged()) {
    if (!promptShowing.exchange(true)) {
      if (AskYesNo(text::kApplyBeforeSwitchConfirm)) {
        Apply();  // queued before the switch, so it reaches the keyboard first
      } else {
        SetConfigurationChanged(false);
        if (const int active = state_.activeProfile.Get(); active >= 0) {
          const LockedImage working = workspace_.Working();
          FreeImage(workspace_);
          LoadImage(workspace_, SlotPath(active));
        }
      }
      promptShowing = false;
    }
  } else if (library_ && library_->ProfileLibraryOpen()) {
    library_->ShowSwitchedProfile(slot);
  }
  SubmitActiveProfile(slot);
  return true;
}

void CTolvarenDlg::BuildProfileLibrary() {
  CTolvaren_DlgProfile::Hooks hooks;
  hooks.activeProfile = [this] { return state_.activeProfile.Get(); };
  hooks.applied = [this](const ProfileLibraryApply& outcome) {
    if (exited_) return;
    // Only rows 0..2 are onboard profiles; a checked file row stays on the PC.
    if (outcome.activeProfile) SubmitActiveProfile(*outcome.activeProfile);
    ReloadAfterConnection();
    RefreshProfileButton();
  };
  ownLibrary_ = std::make_unique<ProfileLibraryLauncher>(*this, std::move(hooks));
  if (!library_) library_ = ownLibrary_.get();
}

void CTolvarenDlg::SubmitActiveProfile(int slot) {
  Jobs().Submit(
      GetText(text::kSwitchJobName, languageIndex_),
      [slot, &cache = state_.activeProfile](JobContext& job) {
        return SetActiveProfile(KeyboardAccess{job.Commands(), cache}, slot);
      },
      [this](const JobOutcome&) {
        if (exited_) return;
        ShowProfilePage();
        RefreshProfileButton();
      });
}

void CTolvarenDlg::ShowProfilePage() {
  const LockedImage working = workspace_.Working();
  RedrawKeyPicture();
}

void CTolvarenDlg::RefreshProfileButton() {
  auto* button = controls_.Get<CPngButton>(kIdProfileButton);
  if (!button) return;
  // The caption names the keyboard's active profile.
  const int active = state_.activeProfile.Get();
  const TextKey* names[] = {&text::kProfile1, &text::kProfile2, &text::kProfile3};
  const QString caption = active >= 0 && active < kOnboardProfileCount
                              ? Text(*names[active], languageIndex_)
                              : Text(text::kDefaultProfileName, languageIndex_);
  button->setText(caption);
  button->SetTooltip(Text(text::kProfileButtonTip, languageIndex_) + caption, true);
  profileButtonRefreshed_ = true;
}

void CTolvarenDlg::SetReportRate(int rate) {
  if (exited_ || rate < 0 || rate > kMaxReportRate) return;
  bar_->ShowReportRate(rate);
  reportRates_[std::size_t(lightingProfile_)] = rate;
  const std::uint16_t address = RecordAddress(lightingProfile_, lighting_record::ReportRate);
  // Refused writes are not reported: the buttons show what was asked.
  Jobs().Submit(GetText(text::kReportRateJobName, languageIndex_), [rate, address](JobContext& job) {
    DeviceCommands& commands = job.Commands();
    const auto value = static_cast<std::uint8_t>(rate);
    commands.BeginTransfer();
    const DeviceResult written = commands.WriteParams(&value, 1, address);
    commands.EndTransfer();
    return written;
  });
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

void CTolvarenDlg::ShowKeyboardState(int activeProfile) {
  if (!bar_) return;
  bar_->ShowActiveProfile(activeProfile);
  if (activeProfile >= 0 && activeProfile < kOnboardProfileCount) lightingProfile_ = activeProfile;
  bar_->ShowReportRate(reportRates_[std::size_t(lightingProfile_)]);
}

void CTolvarenDlg::OnBusyTimer() {
  busyFrame_ = (busyFrame_ + 1) % kBusyFrameCount;
  if (auto* busy = controls_.Get<CPngButton>(kIdBusyIndicator)) busy->SetPicture(pictures_.Get(BusyFramePicture(busyFrame_)));
}

void CTolvarenDlg::SetTrayIcon(int iconId) {
  if (iconId == currentTrayIcon_ || !tray_.IsCreated()) return;
  if (tray_.SetIcon(TrayIconPicture(iconId))) currentTrayIcon_ = iconId;
}

void CTolvarenDlg::ShowTextBox(std::string_view textKey) {
  if (exited_) return;
  // Shown without waiting for the user: the device threads and a second start
  // wait for the handlers that show these.
  auto* box = new QMessageBox(QMessageBox::NoIcon, QString(),
                              QString::fromStdString(GetLangText(textKey, languageIndex_)), QMessageBox::Ok, this);
  box->setProperty(kTextKeyProperty, QString::fromUtf8(textKey.data(), static_cast<qsizetype>(textKey.size())));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  box->show();
}

QList<QMessageBox*> CTolvarenDlg::OpenMessageBoxes() const {
  QList<QMessageBox*> boxes;
  for (QMessageBox* box : findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) {
    if (box->isVisible() && box != aboutBox_) boxes.append(box);
  }
  return boxes;
}

void CTolvarenDlg::ShowAboutBox() {
  // Modeless, and only one at a time.
  if (aboutBox_) {
    aboutBox_->raise();
    return;
  }
  // Two lines of text and the maker's web address as a link the browser opens.
  const QUrl site = commands_ ? commands_->Links().site : QUrl(QString::fromUtf8(kDefaultLinkAddress.data()));
  const QString link = QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(site.toString(QUrl::FullyEncoded).toHtmlEscaped(), site.toDisplayString().toHtmlEscaped());
  auto* box = new QMessageBox(QMessageBox::NoIcon, Text(text::kAboutTitle, languageIndex_),
                              Text(text::kAboutDescription, languageIndex_).toHtmlEscaped() + QStringLiteral("<br><br>") +
                                  Text(text::kAboutCopyright, languageIndex_).toHtmlEscaped() +
                                  QStringLiteral("<br><br>") + link,
                              QMessageBox::Ok, this);
  box->setTextFormat(Qt::RichText);
  box->setTextInteractionFlags(Qt::TextBrowserInteraction);
  if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->setText(Text(text::kAboutOk, languageIndex_));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  aboutBox_ = box;
}

void CTolvarenDlg::ShowPermissionProblem() { ShowTextBox(text::kKeyboardAccessDenied.key); }

void CTolvarenDlg::CloseChildDialogs() {
  // The about box first, then the windows this one owns, each cancelled as if
  // the user had closed it. Message boxes stay.
  if (QMessageBox* about = aboutBox_.data()) about->reject();
  for (QDialog* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
    if (dialog->isVisible() && !qobject_cast<QMessageBox*>(dialog)) dialog->reject();
  }
}

void CTolvarenDlg::ReloadAfterConnection() {
  if (exited_) return;
  // Reads the active profile and the keyboard's configuration on the job
  // queue, and makes it the working configuration when it is in; the
  // lighting is reloaded here once the lighting panel exists.
  auto read = std::make_shared<std::unique_ptr<ConfigImage>>();
  auto rates = std::make_shared<std::array<int, kOnboardProfileCount>>(reportRates_);
  // A reload still waiting for its turn gives way to this one.
  Jobs().SubmitMerging(
      "connection reload", GetText(text::kReloadJobName, languageIndex_),
      [read, rates, &activeProfile = state_.activeProfile](JobContext& job) {
        *read = ReadCurrentProfile(KeyboardAccess{job.Commands(), activeProfile});
        // Safety net: what a keyboard held when first met is kept, before
        // anything is written to it.
        if (*read) KeepFactoryCopy(**read);
        // The report rate of each profile's lighting record.
        for (int p = 0; p < kOnboardProfileCount; ++p) {
          // A read fills a whole payload, whatever length it asks for.
          std::array<std::uint8_t, kPayloadSize> reply{};
          if (job.Commands().ReadParams(reply.data(), 1, RecordAddress(p, lighting_record::ReportRate)) ==
              result::Success)
            (*rates)[std::size_t(p)] = std::min<int>(reply[0], kMaxReportRate);
        }
        return *read ? result::Success : result::NoReply;
      },
      [this, read, rates](const JobOutcome& outcome) {
        // A reload cut short (the keyboard went away, the exit) changes nothing.
        if (exited_ || outcome.end == JobEnd::Cancelled) return;
        reportRates_ = *rates;
        InstallCurrentProfile(workspace_, std::move(*read), *this, false);
        ShowKeyboardState(state_.activeProfile.Get());
      });
  if (lighting_) lighting_->Reload(true);
}

void CTolvarenDlg::CloseDialogsAndHide() {
  // What was on its way to the keyboard that went away is dropped.
  Jobs().CancelAll();
  CloseChildDialogs();
  // Away from whatever the dialogs left focused.
  for (const int id : {kIdModeList, kIdReportRate1}) {
    if (QWidget* control = controls_.Find(id)) control->setFocus();
  }
  HideToTray();
}

void CTolvarenDlg::StartStateReloadTimer() {
  if (!exited_) stateReloadTimer_.start(0);
}

void CTolvarenDlg::OnStateReloadTimer() {
  if (lighting_) lighting_->Reload(false);
}

void CTolvarenDlg::RedrawKeyPicture() {
  if (!picture_) return;
  picture_->Redraw(ActivePage(), languageIndex_);
  ShowFlipSetting();
}

int CTolvarenDlg::ActivePage() const {
  const int active = state_.activeProfile.Get();
  return active >= 0 && active < kOnboardProfileCount ? active : 0;
}

void CTolvarenDlg::SetCompositeEditor(CompositeEditorPort* editor) {
  editor_ = editor;
  if (picture_) picture_->SetEditor(editor);
}

bool CTolvarenDlg::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool pointer = type == QEvent::Enter || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  if (!pointer && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  // Hover and pressed faces are in before the button that shows them repaints.
  TakeLaterFaces();
  if (pointer) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: return focusWidget() && focusWidget() == controls_.Find(kIdModeList);
    case Qt::Key_F1:
      if (event->type() == QEvent::KeyPress) HelpCommand();
      return true;
    default: return false;
  }
}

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
  if (!visible || faces_.Prepared() || faceFiles_.normal.empty()) return CBaseDialog::setVisible(visible);
  // The faces of the first frame decode on another thread while the base
  // decodes the background and the mask; hover and pressed follow once it is
  // out (see TakeLaterFaces). Painting comes from the event loop, after this.
  std::future<StateImages> faces =
      std::async(std::launch::async, [this] { return LoadStateImages(*this, faceFiles_, StateSheets::kFirstFrame); });
  CBaseDialog::setVisible(visible);
  faces_ = faces.get();
  update();
}

void CTolvarenDlg::paintEvent(QPaintEvent* event) {
  CBaseDialog::paintEvent(event);
  // The rest of the faces decode once this frame is on the screen.
  if (faces_.Prepared() && !laterFacesTaken_ && !laterFaces_.valid())
    QTimer::singleShot(0, this, &CTolvarenDlg::StartLaterFaces);
}

void CTolvarenDlg::StartLaterFaces() {
  if (!laterFacesTaken_ && !laterFaces_.valid())
    laterFaces_ = std::async(std::launch::async,
                             [this] { return LoadStateImages(*this, faceFiles_, StateSheets::kHoverAndPressed); });
}

void CTolvarenDlg::TakeLaterFaces() {
  if (laterFacesTaken_ || !faces_.Prepared()) return;
  StartLaterFaces();
  StateImages later = laterFaces_.get();
  faces_.hover = std::move(later.hover);
  faces_.pressed = std::move(later.pressed);
  laterFacesTaken_ = true;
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

// --- lighting panel wiring ---

void CTolvarenDlg::BuildLightingPanel() {
  keyTints_ = std::make_unique<SkinButtonTints>(controls_);
  lighting_ = std::make_unique<LightingPanel>(
      LightingPanel::Parts{controls_, pictures_, ::tolvaren::SkinFile(MainWindowSkin().iniFile), *jobs_, *keyTints_});
  lighting_->SetProfileSource([this] { return lightingProfile_; });
  // Turning the panel on first re-selects the keyboard's active profile.
  lighting_->SetProfileReselect([this] {
    const int active = state_.activeProfile.Get();
    return SwitchProfile(active >= 0 ? active : 0);
  });
}

void CTolvarenDlg::FreeConfigurations() {
  FreeImage(workspace_);
  const LockedImage sent = workspace_.Sent();
  sent->keys.fill(KeyAction{});
  sent->macros.clear();
  sent->texts.fill(TextSlot{});
}

void CTolvarenDlg::ExitProcedure() {
  if (exited_) return;
  exited_ = true;
  hide();
  CloseChildDialogs();
  if (releaseInstance_) releaseInstance_();
  tray_.Remove();
  currentTrayIcon_ = 0;
  SetConfigurationChanged(false);
  stateReloadTimer_.stop();
  // The job under way is cut short, whatever the keyboard does; then the
  // device threads end. Requests queued before they stopped find the window
  // exited and do nothing.
  jobs_->Stop();
  JobActivityChanged(JobActivity{});
  threads_->Stop();
  FreeConfigurations();
  for (QMessageBox* box : findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) box->close();
  emit exited();
}

}  // namespace tolvaren
