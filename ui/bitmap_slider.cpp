#include "ui/bitmap_slider.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>
#include <algorithm>

#include "ui/control_id.h"

namespace tolvaren {
namespace {
constexpr int kWheelStep = 120;

// What a screen reader sees of a bitmap slider: a slider with its value and
// range. A value set from there is written as a key step is.
class BitmapSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit BitmapSliderAccessible(CBitmapSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QVariant currentValue() const override { return Slider()->Pos(); }
  void setCurrentValue(const QVariant& value) override { Slider()->MoveTo(value.toInt()); }
  QVariant maximumValue() const override { return Slider()->Maximum(); }
  QVariant minimumValue() const override { return Slider()->Minimum(); }
  QVariant minimumStepSize() const override { return 1; }

 private:
  CBitmapSlider* Slider() const { return static_cast<CBitmapSlider*>(widget()); }
};

QAccessibleInterface* MakeSliderAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String(CBitmapSlider::staticMetaObject.className()))
    return new BitmapSliderAccessible(static_cast<CBitmapSlider*>(object));
  return nullptr;
}
}  // namespace

CBitmapSlider::CBitmapSlider(QWidget* parent, int controlId) : QWidget(parent) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(MakeSliderAccessible);
    return true;
  }();
  (void)factoryInstalled;
  if (controlId >= 0) SetControlId(this, controlId);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
}

void CBitmapSlider::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  SetPos(position_);
}

void CBitmapSlider::SetPos(int position) {
  const int before = position_;
  position_ = std::clamp(position, minimum_, std::max(minimum_, maximum_));
  update();
  if (position_ != before && QAccessible::isActive()) {
    QAccessibleValueChangeEvent change(this, position_);
    QAccessible::updateAccessibility(&change);
  }
}

void CBitmapSlider::MoveTo(int position) {
  if (!enabled_) return;
  SetPos(position);
  PostPos();
}

void CBitmapSlider::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

int CBitmapSlider::PixelOfPos(int position) const {
  // An empty range would divide by zero below.
  if (maximum_ == minimum_) return 0;
  return static_cast<int>(static_cast<long long>(position - minimum_) * Length() /
                          (maximum_ - minimum_));
}

int CBitmapSlider::PosOfPixel(QPoint point) const {
  const int length = Length();
  if (length <= 0) return minimum_;
  const int along = vertical_ ? point.y() : point.x() + 10;
  // With range 0 to 4 over 100 pixels, x = 65 gives 75 * 4 / 100 = 3, while x = 64 gives 2. The
  // result can pass the range near the ends; SetPos clamps it.
  return minimum_ + static_cast<int>(static_cast<long long>(along) * (maximum_ - minimum_) / length);
}

void CBitmapSlider::PostPos() {
  // Reported queued, as a posted notification would be: the receiver runs
  // after this input event is handled.
  const int id = ControlId(this);
  // Copied now, so each queued report keeps its own event's position even if the slider moves
  // again first.
  const int position = position_;
  QMetaObject::invokeMethod(
      this, [this, id, position] { emit SliderPos(id, position); }, Qt::QueuedConnection);
}

void CBitmapSlider::MoveToPointer(QPoint point) {
  const int pressed = vertical_ ? point.y() : point.x();
  // A press exactly on the current mark must not move it: with range 0 to 100 over 100 pixels, the
  // 10-pixel shift would turn 50 into 60.
  if (pressed == PixelOfPos(position_)) return;
  SetPos(PosOfPixel(point));
  PostPos();
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event) {
  if (!enabled_ || event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  focusFrame_ = true;
  dragging_ = true;
  ++gesture_;
  MoveToPointer(event->position().toPoint());
  update();
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && enabled_) MoveToPointer(event->position().toPoint());
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!enabled_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  PostPos();
}

void CBitmapSlider::leaveEvent(QEvent*) {
  focusFrame_ = false;
  update();
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event) {
  if (!enabled_) {
    QWidget::keyPressEvent(event);
    return;
  }
  int target = position_;
  switch (event->key()) {
    case Qt::Key_PageUp: target = position_ - page_; break;
    case Qt::Key_PageDown: target = position_ + page_; break;
    case Qt::Key_End: target = maximum_; break;
    case Qt::Key_Home: target = minimum_; break;
    case Qt::Key_Right:
    case Qt::Key_Down: target = position_ + 1; break;
    case Qt::Key_Left:
    case Qt::Key_Up: target = position_ - 1; break;
    default: QWidget::keyPressEvent(event); return;
  }
  ++gesture_;
  SetPos(target);
  PostPos();
}

void CBitmapSlider::focusInEvent(QFocusEvent* event) {
  // Focus Tab brings shows the frame too; the wheel still waits for the pointer.
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) keyboardFocus_ = true;
  update();
  QWidget::focusInEvent(event);
}

void CBitmapSlider::focusOutEvent(QFocusEvent* event) {
  if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
    keyboardFocus_ = false;
  update();
  QWidget::focusOutEvent(event);
}

void CBitmapSlider::wheelEvent(QWheelEvent* event) {
  if (!focusFrame_) {
    event->ignore();
    return;
  }
  // A step toward the screen lowers the position, a step toward the user
  // raises it. Fine-grained wheels add up to whole steps.
  wheelRemainder_ += event->angleDelta().y();
  int steps = wheelRemainder_ / kWheelStep;
  wheelRemainder_ -= steps * kWheelStep;
  ++gesture_;
  SetPos(position_ - steps);
  PostPos();
}

void CBitmapSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (focusFrame_ || (keyboardFocus_ && hasFocus())) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
  if (!picture_.isNull()) painter.drawImage(QPoint(0, 0), picture_, rect());
}

}  // namespace tolvaren
