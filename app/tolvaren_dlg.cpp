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
#include <mutex>

#include "app/qt_ui_queue.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/settings.h"
#include "profiles/factory_copy.h"
#include "ui/color_static.h"
#include "ui/menu_resources.h"
#include "ui/png_button.h"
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
  lightingPreviewTimer_.setSingleShot(true);
  connect(&lightingPreviewTimer_, &QTimer::timeout, this, &CTolvarenDlg::OnLightingPreviewTimer);
  connect(&tray_, &CTrayIcon::command, this, &CTolvarenDlg::OnCommand);
  connect(&tray_, &CTrayIcon::trayAvailabilityChanged, this, &CTolvarenDlg::OnTrayAvailabilityChanged);
}

CTolvarenDlg::~CTolvarenDlg() {
  // The threads call into this window: they end before any of it goes.
  jobs_->Stop();
  threads_->stop();
  workspace_.SetChangedObserver({});
}

bool CTolvarenDlg::Initialize() {
  const QIcon appIcon = TrayIconPicture(kTrayIconAbsent);
  setWindowIcon(appIcon);
  initialised_ = false;
  state_.activeProfile.reset();

  // The listener first, then the monitor. Their first requests queue up until
  // the event loop runs, after this initialisation.
  threads_->start();

  CreateEmptyImage(workspace_);
  SetConfigurationChanged(false);

  SetPicturesOnShow(true);
  if (!ApplySkin()) return false;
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
  OnLanguage(languageIndex_);
  lightingPreviewTimer_.start(kLightingPreviewFirstMs);
  return true;
}

void CTolvarenDlg::BuildControls() {
  std::string* names[] = {&faceFiles_.normal, &faceFiles_.hover, &faceFiles_.pressed, &faceFiles_.disabled,
                          &faceFiles_.extra};
  for (std::size_t i = 0; i < std::size(names); ++i) *names[i] = SkinIni().GetString("SCREEN", kMainStateKeys[i], "");
  controls_.Build(*this, MainWindowSkin(), faces_, pictures_);

  // The buttons of the window's own life; the rest come with their features.
  const auto onClick = [this](int id, auto action) {
    if (auto* button = controls_.Get<CPngButton>(id)) connect(button, &QAbstractButton::clicked, this, action);
  };
  onClick(kIdOk, [this] { HideToTray(); });
  onClick(kIdCancel, [this] { HideToTray(); });
  onClick(kIdHelp, [] { HelpCommand(); });
  onClick(kIdMinimize, [this] { showMinimized(); });
  onClick(kIdClose, [this] { ExitProcedure(); });
  onClick(kIdApply, [this] { Apply(); });
  ShowApplyState(workspace_.ConfigurationChanged());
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
      button->SetTextStyle(true, 10, "Arial Unicode MS", Qt::white, ColorFromRef(0x0082FF), ColorFromRef(0x049BFF),
                           ColorFromRef(0x7F7F7F), ColorFromRef(0xFF6400), kTextCentered);
    }
  }
}

void CTolvarenDlg::OnCommand(int id) {
  switch (id) {
    case kCmdOpen: OpenCommand(); break;
    case kCmdAbout: ShowAboutBox(); break;
    case kCmdExit: ExitProcedure(); break;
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
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(HelpPagePath().string())));
}

void CTolvarenDlg::ShowApplyState(bool changed) {
  // Apply is enabled exactly while there is something to send.
  if (QWidget* apply = controls_.Find(kIdApply)) apply->setEnabled(!exited_ && changed);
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
  auto loaded = std::make_unique<ConfigImage>();
  if (exited_ || ValidateProfileFile(path, *this) <= 0 || LoadProfileFile(path, *loaded) != ProfileLoad::Ok) {
    if (!exited_) ShowTextBox(text::kProfileFileNotLoaded.key);
    return false;
  }
  {
    const LockedImage working = workspace_.Working();
    *working = std::move(*loaded);
    SaveStage(workspace_);
    RedrawKeyPicture();
  }
  SendWorkingConfiguration(true, text::kRestoreJobName, [this](const CheckedSend& sent) {
    // Unchanged whatever the send reported, unless the keyboard did not keep it.
    if (!sent.checked || sent.kept) workspace_.ClearChangedSince(sent.editSerial);
  });
  return true;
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
  auto* box = new QMessageBox(QMessageBox::NoIcon, Text(text::kAboutTitle, languageIndex_),
                              Text(text::kAboutDescription, languageIndex_) + QStringLiteral("\n\n") +
                                  Text(text::kAboutCopyright, languageIndex_),
                              QMessageBox::Ok, this);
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
  // A reload still waiting for its turn gives way to this one.
  Jobs().SubmitMerging(
      "connection reload", GetText(text::kReloadJobName, languageIndex_),
      [read, &activeProfile = state_.activeProfile](JobContext& job) {
        *read = ReadCurrentProfile(KeyboardAccess{job.Commands(), activeProfile});
        // Safety net: what a keyboard held when first met is kept, before
        // anything is written to it.
        if (*read) KeepFactoryCopy(**read);
        return *read ? result::Success : result::NoReply;
      },
      [this, read](const JobOutcome& outcome) {
        // A reload cut short (the keyboard went away, the exit) changes nothing.
        if (exited_ || outcome.end == JobEnd::Cancelled) return;
        InstallCurrentProfile(workspace_, std::move(*read), *this, false);
      });
}

void CTolvarenDlg::CloseDialogsAndHide() {
  // What was on its way to the keyboard that went away is dropped.
  Jobs().CancelAll();
  CloseChildDialogs();
  HideToTray();
}

void CTolvarenDlg::StartStateReloadTimer() {
  if (!exited_) stateReloadTimer_.start(0);
}

void CTolvarenDlg::OnStateReloadTimer() {
  // The lighting state is reloaded here once the lighting panel exists.
}

void CTolvarenDlg::OnLightingPreviewTimer() {
  // One step of the custom lighting preview runs here once the lighting panel exists.
  lightingPreviewTimer_.start(kLightingPreviewMs);
}

void CTolvarenDlg::RedrawKeyPicture() {
  // The key buttons are drawn from the WorkingImage once the key picture exists.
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
  if (!visible || faces_.Prepared() || faceFiles_.normal.empty()) return CBaseDialog::setVisible(visible);
  // The state pictures decode on other threads while the base decodes the
  // background and the mask. Painting comes from the event loop, after this.
  std::future<StateImages> faces = LoadStateImagesInBackground(*this, faceFiles_);
  CBaseDialog::setVisible(visible);
  faces_ = faces.get();
  update();
}

void CTolvarenDlg::closeEvent(QCloseEvent* event) {
  // Closing the window from outside (the window manager) hides it; only the
  // exit procedure ends the program.
  if (exited_) return CBaseDialog::closeEvent(event);
  event->ignore();
  HideToTray();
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
  lightingPreviewTimer_.stop();
  // The job under way is cut short, whatever the keyboard does; then the
  // device threads end. Requests queued before they stopped find the window
  // exited and do nothing.
  jobs_->Stop();
  JobActivityChanged(JobActivity{});
  threads_->stop();
  FreeConfigurations();
  for (QMessageBox* box : findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) box->close();
  emit exited();
}

}  // namespace tolvaren
