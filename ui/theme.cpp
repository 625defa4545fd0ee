#include "ui/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImageReader>
#include <QPalette>
#include <QStyleFactory>

#include "ui/key_labels.h"

namespace tolvaren {

void ApplyDarkTheme(QApplication& app) {
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette p;
  const QColor surface("#1b1e24"), base("#20242b"), text("#d9dee7"), accent("#00c2ff");
  p.setColor(QPalette::Window, surface);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, surface);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor("#252931"));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Highlight, accent);
  p.setColor(QPalette::HighlightedText, QColor("#04121a"));
  // Qt's default link blue is unreadable on the dark surface.
  p.setColor(QPalette::Link, accent);
  p.setColor(QPalette::LinkVisited, QColor("#8fb8ff"));
  p.setColor(QPalette::ToolTipBase, surface);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, QColor("#8a93a3"));
  p.setColor(QPalette::Light, QColor("#3a3f49"));
  p.setColor(QPalette::Midlight, QColor("#30353f"));
  p.setColor(QPalette::Mid, QColor("#262a32"));
  p.setColor(QPalette::Dark, QColor("#0d0e11"));
  p.setColor(QPalette::Shadow, Qt::black);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, QColor("#4a505b"));
  }
  app.setPalette(p);
}

std::future<void> PrepareToolkitInBackground() {
  // All three are shared by every thread and guarded by their own locks.
  // Each on a thread of its own: the readers are needed first (the window's
  // icon), and the fonts must not wait for them; the desktop's keyboard
  // layout (a keymap compiled from the X server's) names the keys the
  // window draws.
  return std::async(std::launch::async, [] {
    std::future<void> readers = std::async(std::launch::async, [] { QImageReader::supportedImageFormats(); });
    std::future<void> layout = std::async(std::launch::async, [] { ShownKeyboardLayout(); });
    QFontDatabase::families();
    readers.get();
    layout.get();
  });
}

}  // namespace tolvaren
