// The main window's one-line notice that another of the program's processes
// changed the keyboard while the window held changes not yet applied, with
// the Reload button that takes what the keyboard holds instead. A strip
// across the middle of the window, in front of its controls, hidden until shown.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace tolvaren {

class OtherProgramNotice final : public QFrame {
  Q_OBJECT

 public:
  explicit OtherProgramNotice(QWidget& window);
  void SetTexts(const QString& notice, const QString& reload);
  // Shown centred across the window, its middle at y = middle.
  void ShowNotice(int middle);
  QPushButton& ReloadButton() { return *reload_; }

 signals:
  void reloadClicked();

 private:
  QLabel* text_;
  QPushButton* reload_;
};

}  // namespace tolvaren
