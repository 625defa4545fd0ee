// The main window's filter of the program's pointer and key events: Enter
// and Escape reach no control of the window, the arrows open the lighting
// mode list rather than change its mode (Space in the open list chooses)
// and move focus within the key picture, F1 is help, and the window's hover and pressed faces
// are taken in before the first pointer or key event can bring one up.
#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace tolvaren {

class MainWindowKeys final : public QObject {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<QWidget*()> modeList;       // the control the arrows skip
    std::function<void()> beforeInteraction;  // the first pointer or key event of the window
    std::function<void()> help;               // F1
    // An arrow key on the focused control; true when it moved focus (the
    // key picture).
    std::function<bool(QWidget* focus, int arrowKey)> arrow;
  };
  // Installed on the application; removed when it goes.
  MainWindowKeys(QWidget& window, Hooks hooks);
  ~MainWindowKeys() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Space in the open mode list chooses the highlighted mode.
  bool TakeModeListPopupKey(QWidget& widget, const QKeyEvent& event);

  QWidget& window_;
  Hooks hooks_;
};

}  // namespace tolvaren
