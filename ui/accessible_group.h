// A row of skinned buttons of which one is the chosen, as assistive
// technology sees it: one named group whose children are radio buttons, the
// chosen one checked. The buttons stay children of their window, where the
// skin places and draws them; only the accessible tree puts them under the
// group, in the window's child list where the row's first button stood.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QAbstractButton;
class QWidget;

namespace tolvaren {

class AccessibleButtonGroup : public QObject {
  Q_OBJECT

 public:
  // `buttons`: children of one window, in the order a screen reader reads
  // them; null entries are left out.
  explicit AccessibleButtonGroup(const std::vector<QAbstractButton*>& buttons, QObject* parent = nullptr);
  ~AccessibleButtonGroup() override;

  void SetName(const QString& name);
  QString Name() const { return name_; }
  // The window the buttons are children of (null once it has gone).
  QWidget* Window() const { return window_; }
  // The buttons that still exist.
  std::vector<QAbstractButton*> Buttons() const;

  // The group `button` belongs to, or null.
  static AccessibleButtonGroup* GroupOf(const QObject* button);
  // The groups whose buttons are children of `window`.
  static std::vector<AccessibleButtonGroup*> GroupsIn(const QObject* window);

 private:
  std::vector<QPointer<QAbstractButton>> buttons_;
  QPointer<QWidget> window_;
  QString name_;
};

// A skinned control that only shows a picture (a title, the ground of a
// page): no Tab stop, and an image to assistive technology, not a button.
void ShowAsPicture(QWidget& control);

}  // namespace tolvaren
