/*
 * Shows label text in a chosen colour over an unpainted background, repainting at once when the
 * colour or font height changes.
 */
#include "ui/color_static.h"

#include "ui/control_id.h"

namespace tolvaren {

ColorStatic::ColorStatic(QWidget* parent, int controlId) : QLabel(parent) {
  if (controlId >= 0) SetControlId(this, controlId);
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  SetTextColor(colour_);
}

void ColorStatic::SetTextColor(QColor colour) {
  colour_ = colour;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::Text, colour);
  setPalette(p);
  repaint();
}

void ColorStatic::SetFontHeight(int pixels) {
  QFont f = font();
  // A pixel size must be positive, so zero or less becomes 1.
  f.setPixelSize(std::max(1, pixels));
  setFont(f);
  repaint();
}

}  // namespace tolvaren
