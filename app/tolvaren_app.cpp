#include "app/tolvaren_app.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>

#include "app/composite_editor.h"
#include "app/session_bus.h"
#include "app/single_instance.h"
#include "app/tolvaren_dlg.h"
#include "device/sim/simulated_keyboard.h"
#include "editor/macro_page.h"
#include "files/language.h"

namespace tolvaren {

void RemoveOldDecodedPictures() {
  // Earlier versions kept the main window's decoded pictures there (some
  // 20 MB); nothing reads them any more.
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (QDir pictures(cache + QStringLiteral("/tolvaren/pictures")); pictures.exists()) {
    pictures.removeRecursively();
    QDir(cache).rmdir(QStringLiteral("tolvaren"));  // only when nothing else is in it
  }
}

bool StartAgent(const QString& programFolder) {
  const QFileInfo agent(programFolder + QLatin1Char('/') + QLatin1String(kAgentFileName));
  if (!agent.isFile() || !agent.isExecutable()) return false;
  // Started directly, without a shell, from its own fixed place.
  return QProcess::startDetached(agent.absoluteFilePath(), {}, agent.absolutePath());
}

CTolvarenApp::CTolvarenApp(CommandLine commandLine, std::unique_ptr<SingleInstance> instance)
    : commandLine_(std::move(commandLine)), instance_(std::move(instance)) {
  pendingFilesTimer_.callOnTimeout([this] { OfferPendingFiles(); });
}

CTolvarenApp::~CTolvarenApp() {
  // The window stops the session's threads before the instance they may post to goes.
  dialog_.reset();
  instance_.reset();
}

bool CTolvarenApp::ChooseKeyboard() {
  if (commandLine_.simulate) {
    keyboard_ = std::make_shared<sim::SimulatedKeyboard>();
    if (!commandLine_.stateFile.empty() && !keyboard_->UseStateFile(commandLine_.stateFile)) {
      std::fprintf(stderr, "tolvaren: cannot read the state file %s\n", commandLine_.stateFile.c_str());
      return false;
    }
    backend_ = sim::MakeSimulatedBackend(keyboard_);
    // Every device the program opens sees the same simulated keyboard.
    SetDefaultHidBackend(backend_);
  }
  return true;
}

CTolvarenApp::StartResult CTolvarenApp::Start() {
  // Later starts can connect from now on; their requests are read once the
  // event loop runs, when the window is ready for them.
  instance_->Listen();
  if (!ChooseKeyboard()) return StartResult::Failed;
  StartAgent(QCoreApplication::applicationDirPath());

  dialog_ = std::make_unique<CTolvarenDlg>(backend_);
  if (commandLine_.start) dialog_->Session().Presence().autoOpenDone = true;
  QObject::connect(instance_.get(), &SingleInstance::openRequested, dialog_.get(), &CTolvarenDlg::OpenCommand);
  QObject::connect(instance_.get(), &SingleInstance::killRequested, dialog_.get(), &CTolvarenDlg::ExitProcedure);
  QObject::connect(instance_.get(), &SingleInstance::fileOpenRequested, dialog_.get(),
                   [this](const QString& path) { OfferFile(QFile::encodeName(path).toStdString()); });
  dialog_->SetInstanceRelease([this] { instance_->Release(); });
  RemoveOldDecodedPictures();
  editor_ = std::make_unique<CompositeEditor>(*dialog_);
  // Each editor opened gets the macro manager as its macro page, with the
  // keyboard's macro memory for its meter.
  editor_->SetMacroPageFactory([this](Tolvaren_DlgComposite& editor, Workspace& workspace) {
    MacroPage::Options options;
    options.languageIndex = GetLanguageIndex();
    options.macroCapacity = [this] { return dialog_->Session().MacroCapacity(); };
    return std::unique_ptr<MacroPagePort>(std::make_unique<MacroPageHook>(editor, workspace, std::move(options)));
  });
  dialog_->SetCompositeEditor(editor_.get());
  QObject::connect(dialog_.get(), &CTolvarenDlg::exited, qApp, [] { QCoreApplication::exit(0); });
  if (!dialog_->Initialize()) return StartResult::Failed;
  // On the session bus without keeping the window's start waiting.
  dialog_->Bus().RegisterInBackground();
  if (!commandLine_.profileFile.empty()) OfferFile(commandLine_.profileFile);
  return StartResult::Running;
}

void CTolvarenApp::OfferFile(const std::filesystem::path& path) {
  pendingFiles_.push_back(path);
  // Until the first search is done "not connected" may only mean "not yet".
  if (!pendingFilesTimer_.isActive()) pendingFilesTimer_.start(FirstSearchDone() ? 0 : kPendingFileCheckMs);
}

bool CTolvarenApp::FirstSearchDone() const {
  return dialog_ && dialog_->Session().Presence().firstSearchDone.load();
}

void CTolvarenApp::OfferPendingFiles() {
  // The connection's reload replaces the working configuration when it is
  // in: a restore waits until it is, or the reload would undo it.
  if (!FirstSearchDone() || dialog_->Session().Jobs()->Busy() || dialog_->BusyIndicatorShown()) return;
  pendingFilesTimer_.stop();
  // A question runs the event loop, which may bring more files: they wait
  // until it is answered, one question at a time.
  if (offeringFiles_) return;
  offeringFiles_ = true;
  std::vector<std::filesystem::path> files;
  files.swap(pendingFiles_);
  for (const std::filesystem::path& file : files) {
    if (dialog_->Exited()) break;
    dialog_->OfferRestore(file);
  }
  offeringFiles_ = false;
  if (!pendingFiles_.empty() && !dialog_->Exited()) pendingFilesTimer_.start(0);
}

int CTolvarenApp::Run() {
  if (Start() == StartResult::Failed) return 2;
  return QApplication::exec();
}

}  // namespace tolvaren
