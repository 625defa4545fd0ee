// A label whose text is drawn straight onto the window's picture.
#pragma once

#include <QColor>
#include <QLabel>

namespace tolvaren {

// Draws its text in its own colour (white by default) and never paints a
// background, so the skinned window's picture shows through.
class ColorStatic : public QLabel {
  Q_OBJECT

 public:
  explicit ColorStatic(QWidget* parent = nullptr, int controlId = -1);

  void SetTextColor(QColor colour);
  void SetFontHeight(int pixels);
  QColor TextColor() const { return colour_; }

 private:
  QColor colour_ = Qt::white;
};

}  // namespace tolvaren
