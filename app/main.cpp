// tolvaren: the desktop program. This first version opens the skinned windows
// for checking a skin; the tray program is not available yet.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/skin_viewer.h"
#include "files/paths.h"
#include "ui/theme.h"

namespace {

// Windows are opened only for the skin viewer, so that --help and the other
// answers work without a display.
bool WantsWindows(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--show-skin", 11) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool windows = WantsWindows(argc, argv);
  std::unique_ptr<QCoreApplication> app;
  if (windows) {
    auto gui = std::make_unique<QApplication>(argc, argv);
    tolvaren::ApplyDarkTheme(*gui);
    app = std::move(gui);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  QCoreApplication::setApplicationName(QStringLiteral("tolvaren"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TOLVAREN_VERSION));
  tolvaren::InitAppPaths(QCoreApplication::applicationDirPath().toStdString());

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Configures the Halvoren Q318-RGB Keyboard."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption showSkin(
      QStringLiteral("show-skin"),
      QStringLiteral("Open a skinned window with its controls placed and inert: %1.")
          .arg(tolvaren::SkinViewerWindows()),
      QStringLiteral("WINDOW"));
  const QCommandLineOption screenshot(
      QStringLiteral("screenshot"),
      QStringLiteral("With --show-skin: draw the window into FILE (PNG) and end."),
      QStringLiteral("FILE"));
  parser.addOptions({showSkin, screenshot});
  parser.process(*app);

  if (parser.isSet(showSkin)) {
    return tolvaren::RunSkinViewer({parser.value(showSkin), parser.value(screenshot)});
  }
  std::fprintf(stderr, "tolvaren: the tray program is not available yet; "
                       "--show-skin WINDOW opens a skinned window (see --help)\n");
  return 1;
}
