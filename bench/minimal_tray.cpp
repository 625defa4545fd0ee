// The yardstick of the tray benchmark: the least a Qt 6 tray program is, an
// icon with a three-item menu. With --window it also shows a plain window of
// the given size, to time how long the toolkit itself takes to put one on screen.
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QMenu menu;
  menu.addAction(QStringLiteral("Open"));
  menu.addAction(QStringLiteral("About"));
  menu.addAction(QStringLiteral("Exit"), &app, &QApplication::quit);
  QPixmap picture(32, 32);
  picture.fill(Qt::darkCyan);
  QSystemTrayIcon icon{QIcon(picture)};
  icon.setToolTip(QStringLiteral("minimal tray"));
  icon.setContextMenu(&menu);
  icon.show();

  QWidget window;
  const QStringList args = QApplication::arguments();
  if (const qsizetype at = args.indexOf(QStringLiteral("--window")); at >= 0 && at + 2 < args.size()) {
    window.setWindowTitle(QStringLiteral("minimal tray window"));
    window.setFixedSize(args[at + 1].toInt(), args[at + 2].toInt());
    window.show();
  }
  return QApplication::exec();
}
