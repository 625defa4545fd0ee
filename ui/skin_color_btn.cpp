/*
 * A button that shows a colour beside a drop-down arrow and opens the colour dialog when clicked.
 * A colour picked there is stored, repainted and announced through ColorChanged, whereas SetColor
 * and SetAutomaticColor only store and repaint.
 */
#include "ui/skin_color_btn.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "ui/control_id.h"

namespace tolvaren {
namespace {
const QColor kSwatchBorder(160, 160, 160);
const QColor kDropPart(148, 146, 139);
}  // namespace

CSkinColorBtn::CSkinColorBtn(QWidget* parent, int controlId) : QAbstractButton(parent) {
  // A negative id leaves the button without a control id.
  if (controlId >= 0) SetControlId(this, controlId);
  setMouseTracking(true);
  connect(this, &QAbstractButton::clicked, this, &CSkinColorBtn::ChooseColor);
}

void CSkinColorBtn::SetColor(QColor colour) {
  colour_ = colour;
  update();
}

void CSkinColorBtn::SetAutomaticColor(QColor colour) {
  automatic_ = colour;
  update();
}

void CSkinColorBtn::ChooseColor() {
  const QColor chosen = QColorDialog::getColor(EffectiveColor(), this);
  update();
  // Cancelling the dialog returns an invalid colour, which keeps the old one and sends no signal.
  if (!chosen.isValid()) return;
  SetColor(chosen);
  emit ColorChanged(ControlId(this), chosen);
}

void CSkinColorBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Right and bottom are exclusive edges here, as the drawing rules count them.
  const int right = width() + 1;  // the item rectangle grown by one pixel
  const int bottom = height() + 1;
  // For a 40 by 20 button, right is 41 and bottom 21, so the swatch spans columns -1 to 24.
  const QRect swatch(QPoint(-1, -1), QPoint(right / 2 + 5 - 1, bottom - 1));
  painter.setPen(kSwatchBorder);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(swatch.adjusted(0, 0, -1, -1));
  if (isEnabled()) painter.fillRect(swatch.adjusted(1, 1, -1, -1), EffectiveColor());

  // Starts at column 22 in that example and covers the swatch's right end, so it must be drawn
  // after it.
  const QRect drop(QPoint(right / 2 - 1 + 3, -2), QPoint(right - 1, height() + 2 - 1));
  painter.setPen(kDropPart);
  painter.setBrush(kDropPart);
  painter.drawRect(drop.adjusted(0, 0, -1, -1));

  // With bottom 21 the middle is 11, and the arrow runs from (30, 9) and (36, 9) down to (33, 12).
  const int middle = (bottom + 1) / 2;
  const QPoint arrow[3] = {{right - 11, middle - 2}, {right - 5, middle - 2}, {right - 8, middle + 1}};
  painter.setPen(Qt::black);
  painter.setBrush(Qt::black);
  painter.drawPolygon(arrow, 3);

  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

void CSkinColorBtn::enterEvent(QEnterEvent* event) {
  hover_ = true;
  QAbstractButton::enterEvent(event);
}

void CSkinColorBtn::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void CSkinColorBtn::focusOutEvent(QFocusEvent* event) {
  // Losing the focus ends any press and hover at once.
  hover_ = false;
  setDown(false);
  QAbstractButton::focusOutEvent(event);
  repaint();
}

}  // namespace tolvaren
