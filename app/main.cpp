// tolvaren: the desktop program. It lives in the tray and configures the
// keyboard; see --help.
#include <QApplication>
#include <QFile>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/single_instance.h"
#include "app/skin_viewer.h"
#include "app/tolvaren_app.h"
#include "files/paths.h"
#include "ui/theme.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

// The skin viewer is a tool of its own: no tray, no single-instance rule.
int ShowSkin(int& argc, char** argv, const tolvaren::CommandLine& line) {
  QApplication app(argc, argv);
  tolvaren::ApplyDarkTheme(app);
  tolvaren::InitAppPaths(QApplication::applicationDirPath().toStdString());
  return tolvaren::RunSkinViewer({QString::fromStdString(line.showSkin), QString::fromStdString(line.screenshot)});
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version answer without a display.
  const tolvaren::CommandLine early = tolvaren::ParseCommandLine(Arguments(argc, argv));
  if (early.help) {
    std::fputs(tolvaren::UsageText("tolvaren").c_str(), stdout);
    return 0;
  }
  if (early.version) {
    std::printf("tolvaren %s\n", TOLVAREN_VERSION);
    return 0;
  }
  if (!early.error.empty()) {
    std::fprintf(stderr, "tolvaren: %s (see --help)\n", early.error.c_str());
    return 2;
  }

  if (!early.showSkin.empty()) return ShowSkin(argc, argv, early);

  // The single-instance rule needs no display: a later start (or "/Kill" from
  // a terminal) hands its request over and ends without one.
  auto instance = std::make_unique<tolvaren::SingleInstance>();
  // "/Kill" hands KILL to a running instance; without one the program
  // starts as usual. Otherwise a running instance is asked to open its window.
  // A profile file goes to the running instance, which offers to restore it.
  const auto request = early.kill                  ? tolvaren::InstanceRequest::Kill
                       : early.profileFile.empty() ? tolvaren::InstanceRequest::Open
                                                   : tolvaren::InstanceRequest::OpenFile;
  const QString file = QFile::decodeName(QByteArray::fromStdString(early.profileFile));
  if (instance->Acquire(request, file) == tolvaren::SingleInstance::Outcome::Forwarded) return 0;

  QApplication app(argc, argv);
  // The system's fonts and the picture readers load on another thread while
  // the window is built, for its first frame; a start in the tray leaves
  // them until they are needed.
  std::future<void> toolkit;
  if (!early.start) toolkit = tolvaren::PrepareToolkitInBackground();
  tolvaren::ApplyDarkTheme(app);
  QApplication::setApplicationName(QStringLiteral("tolvaren"));
  QApplication::setApplicationVersion(QStringLiteral(TOLVAREN_VERSION));
  // The application id: the desktop file's name, and the Wayland app id that
  // matches the window to it (on X11 the window's class "tolvaren" does).
  QApplication::setDesktopFileName(QStringLiteral("org.tolvaren.Tolvaren"));
  // The program lives on in the tray with every window hidden.
  QApplication::setQuitOnLastWindowClosed(false);
  tolvaren::InitAppPaths(QApplication::applicationDirPath().toStdString());

  // Qt has taken its own options (-platform, -display ...) out of argv.
  const tolvaren::CommandLine line = tolvaren::ParseCommandLine(Arguments(argc, argv));
  for (const std::string& ignored : line.ignored) {
    if (ignored.starts_with('-')) std::fprintf(stderr, "tolvaren: ignoring unknown option %s\n", ignored.c_str());
  }
  tolvaren::CTolvarenApp program(line, std::move(instance));
  return program.Run();
}
