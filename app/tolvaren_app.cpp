#include "app/tolvaren_app.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>

#include "app/composite_editor.h"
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
    : commandLine_(std::move(commandLine)), instance_(std::move(instance)) {}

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
  return StartResult::Running;
}

int CTolvarenApp::Run() {
  if (Start() == StartResult::Failed) return 2;
  return QApplication::exec();
}

}  // namespace tolvaren
