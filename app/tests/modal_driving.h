// Driving modal windows from a window test: their own event loop runs while
// the test waits in exec(), so the steps come from a timer.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <functional>

namespace tolvaren::testing {

// Runs `steps` on the modal window of type T as soon as its loop shows it.
template <typename T>
void WhenModalOpens(std::function<void(T&)> steps) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, steps] {
    auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!window || !window->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    steps(*window);
  });
  timer->start();
}

// A key pressed and released on the window's focused widget, as the window
// system delivers it (native scan code: the evdev code + 8).
inline void PressKey(QWidget& window, quint32 evdev, Qt::Key qtKey = Qt::Key_unknown) {
  QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
  for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, qtKey, Qt::NoModifier, evdev + 8, 0, 0);
    QApplication::sendEvent(target, &event);
  }
}

}  // namespace tolvaren::testing
