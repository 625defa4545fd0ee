// A slider drawn from one picture per position.
#pragma once

#include <QImage>
#include <QWidget>

namespace tolvaren {

// The owner sets the picture that matches the position (the lighting panel
// shows "0.bmp" ... "4.bmp"); the control only maps pointer, keys and wheel
// to positions and reports every move with `SliderPos`, delivered queued
// (after the input handler has returned), one report per input event.
class CBitmapSlider : public QWidget {
  Q_OBJECT

 public:
  explicit CBitmapSlider(QWidget* parent = nullptr, int controlId = -1);

  void SetRange(int minimum, int maximum);
  // Clamped to the range; repaints.
  void SetPos(int position);
  // As a key press moves it: clamped, and reported with SliderPos.
  void MoveTo(int position);
  void SetPageSize(int page) { page_ = page; }
  void SetPicture(const QImage& picture);
  void SetVertical(bool vertical) { vertical_ = vertical; }
  void SetEnable(bool enable) { enabled_ = enable; }

  int Pos() const { return position_; }
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  bool Vertical() const { return vertical_; }
  bool FocusFrame() const { return focusFrame_; }
  // The number of the input that moved the slider last: a press with its
  // drag and release, one key, one wheel turn. Reports of one drag share it.
  quint64 Gesture() const { return gesture_; }

  // Position to pixel and back along the slider's length. A press maps
  // x + 10 (horizontal) or y (vertical) so a click a little left of a mark
  // still selects it.
  int PixelOfPos(int position) const;
  int PosOfPixel(QPoint point) const;

 signals:
  // The slider's control id and its new position.
  void SliderPos(int controlId, int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void MoveToPointer(QPoint point);
  void PostPos();
  int Length() const { return vertical_ ? height() : width(); }

  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 0;
  int page_ = 10;
  bool vertical_ = false;
  bool enabled_ = true;
  bool dragging_ = false;
  bool focusFrame_ = false;
  int wheelRemainder_ = 0;
  quint64 gesture_ = 0;
  QImage picture_;
  bool keyboardFocus_ = false;  // focus came by Tab
};

}  // namespace tolvaren
