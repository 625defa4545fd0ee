// The colour button of the lighting panel.
#pragma once

#include <QAbstractButton>
#include <QColor>

namespace tolvaren {

// A button showing a colour swatch beside a drop-down part; a click opens the
// colour chooser and a new choice is reported with `ColorChanged`.
// `Color()` is invalid while the button is on its automatic colour, which it
// then shows and reports.
class CSkinColorBtn : public QAbstractButton {
  Q_OBJECT

 public:
  explicit CSkinColorBtn(QWidget* parent = nullptr, int controlId = -1);

  void SetColor(QColor colour);
  QColor Color() const { return colour_; }
  void SetAutomaticColor(QColor colour);
  QColor AutomaticColor() const { return automatic_; }
  // The colour the button stands for: its own, or the automatic one.
  QColor EffectiveColor() const { return colour_.isValid() ? colour_ : automatic_; }
  bool IsHover() const { return hover_; }

 signals:
  void ColorChanged(int controlId, QColor colour);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ChooseColor();

  QColor colour_;
  QColor automatic_ = Qt::black;
  bool hover_ = false;
};

}  // namespace tolvaren
