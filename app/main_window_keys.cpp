/*
 * Filters events for the whole application but acts on those aimed at one window and on Space in
 * the mode list's popup. A key press is offered to the popup first, then events of other windows
 * are let through, and what remains runs the interaction hook before the keys are sorted out.
 * Returning true ends an event here, while false lets it travel on to its widget.
 */
#include "app/main_window_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QWidget>

namespace tolvaren {

MainWindowKeys::MainWindowKeys(QWidget& window, Hooks hooks) : window_(window), hooks_(std::move(hooks)) {
  qApp->installEventFilter(this);
}

MainWindowKeys::~MainWindowKeys() {
  // qApp is null once the application object is gone, and then there is no filter left to remove.
  if (qApp) qApp->removeEventFilter(this);
}

bool MainWindowKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool pointer = type == QEvent::Enter || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  if (!pointer && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  // Must come before the window check: an open combo box popup is a window of its own, so that
  // check would let its Space through.
  if (type == QEvent::KeyPress && TakeModeListPopupKey(*widget, *static_cast<QKeyEvent*>(event))) return true;
  if (widget->window() != &window_) return false;
  // Runs at every event that gets this far, as nothing here remembers an earlier call.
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
      if (hooks_.modeList && focus == hooks_.modeList()) {
        // The arrows open the list, where they move the highlight; nothing
        // is chosen (and written) until Space or Enter there.
        if (auto* list = qobject_cast<QComboBox*>(focus); list && type == QEvent::KeyPress) list->showPopup();
        // The release is swallowed as well, though only the press opens the list.
        return true;
      }
      if (!hooks_.arrow) return false;
      return type == QEvent::KeyPress && hooks_.arrow(focus, static_cast<QKeyEvent*>(event)->key());
    }
    case Qt::Key_F1:
      if (type == QEvent::KeyPress && hooks_.help) hooks_.help();
      return true;
    default: return false;
  }
}

bool MainWindowKeys::TakeModeListPopupKey(QWidget& widget, const QKeyEvent& event) {
  if (event.key() != Qt::Key_Space || !hooks_.modeList) return false;
  auto* list = qobject_cast<QComboBox*>(hooks_.modeList());
  if (!list || !list->view() || !list->view()->isVisible() || widget.window() != list->view()->window()) return false;
  const int highlighted = list->view()->currentIndex().row();
  list->hidePopup();
  // The row is -1 when nothing is highlighted; passing that on would clear the list's selection.
  if (highlighted >= 0) list->setCurrentIndex(highlighted);
  return true;
}

}  // namespace tolvaren
