#include "app/main_window_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tolvaren {

MainWindowKeys::MainWindowKeys(QWidget& window, Hooks hooks) : window_(window), hooks_(std::move(hooks)) {
  qApp->installEventFilter(this);
}

MainWindowKeys::~MainWindowKeys() {
  if (qApp) qApp->removeEventFilter(this);
}

bool MainWindowKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool pointer = type == QEvent::Enter || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  if (!pointer && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != &window_) return false;
  if (hooks_.beforeInteraction) hooks_.beforeInteraction();
  if (pointer) return false;
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      QWidget* focus = window_.focusWidget();
      if (!focus) return false;
      if (hooks_.modeList && focus == hooks_.modeList()) return true;
      if (!hooks_.arrow) return false;
      return type == QEvent::KeyPress && hooks_.arrow(focus, static_cast<QKeyEvent*>(event)->key());
    }
    case Qt::Key_F1:
      if (type == QEvent::KeyPress && hooks_.help) hooks_.help();
      return true;
    default: return false;
  }
}

}  // namespace tolvaren
