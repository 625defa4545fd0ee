/*
 * Paints a button from a part of shared state pictures and keeps the pointer, focus and tooltip
 * state that decides how it looks. The setters store pointers, offsets and flags; at the next
 * repaint Look picks the picture and text colour from them and paintEvent draws the layers.
 * FaceRect turns the face offset and the button's size into a place in the picture, so a change of
 * offset, size, pictures or mode also has to run UpdateOpaque. The caption is measured and drawn
 * with the same font, box and length limit, so that CaptionFits agrees with what is painted.
 */
#include "ui/png_button.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/control_id.h"
#include "ui/state_images.h"

namespace tolvaren {
namespace {

constexpr int kTooltipDelayMs = 300;
constexpr int kMaxCaptionLength = 259;

}  // namespace

// Centre wins over right when both bits are set, and left is what remains when neither is. For
// example 37 (0x25) gives AlignHCenter, TextSingleLine and AlignVCenter.
int QtTextFlags(unsigned format) {
  int flags = 0;
  if (format & kTextCenter) {
    flags |= Qt::AlignHCenter;
  } else if (format & kTextRight) {
    flags |= Qt::AlignRight;
  } else {
    flags |= Qt::AlignLeft;
  }
  // Vertical placement only applies to single lines; several lines start at the top.
  if (format & kTextSingleLine) {
    flags |= Qt::TextSingleLine;
    if (format & kTextVCenter) {
      flags |= Qt::AlignVCenter;
    } else if (format & kTextBottom) {
      flags |= Qt::AlignBottom;
    } else {
      flags |= Qt::AlignTop;
    }
  } else {
    flags |= Qt::AlignTop;
    // Word break counts only without the single-line bit; with both set the caption stays on one
    // line.
    if (format & kTextWordBreak) flags |= Qt::TextWordWrap;
  }
  return flags;
}

QColor ColorFromRef(unsigned ref) {
  // 0x0082FF gives red 255, green 130, blue 0, an orange. The top byte is ignored and the colour
  // is opaque.
  return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                static_cast<int>((ref >> 16) & 0xFF));
}

CPngButton::CPngButton(QWidget* parent, int controlId) : QAbstractButton(parent) {
  if (controlId >= 0) SetControlId(this, controlId);
  setAttribute(Qt::WA_Hover, false);  // hover is tracked by enter/leave below
  setMouseTracking(true);
}

CPngButton::~CPngButton() = default;

// Hover stays off until the next enter event, even when the pointer is already over the button.
void CPngButton::ResetPointerState() {
  hover_ = false;
  setDown(false);
}

void CPngButton::SetFaceImages(int x, int y, const QImage* normal, const QImage* hover,
                               const QImage* pressed, const QImage* disabled,
                               const QImage* extra, bool repaint) {
  faceOffset_ = QPoint(x, y);
  faces_ = Faces{normal, hover, pressed, disabled, extra};
  ResetPointerState();
  // Has to follow both assignments above, since it tests the new pictures at the new offset.
  UpdateOpaque();
  if (repaint) update();
}

void CPngButton::SetFaceImages(int x, int y, const StateImages& images, bool repaint) {
  // Keeps the addresses of the members of `images`, so the caller's struct itself must outlive the
  // button, not just the pictures' pixels.
  SetFaceImages(x, y, &images.normal, &images.hover, &images.pressed, &images.disabled,
                &images.extra, repaint);
}

void CPngButton::SetSkinGeometry(const SkinRect& rect) {
  setGeometry(rect.x, rect.y, rect.w, rect.h);
  // The skin parks the buttons it does not show at one pixel: neither a Tab
  // stop nor a control a screen reader offers.
  parked_ = rect.w <= 1 || rect.h <= 1;
  if (parked_) {
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide also keeps Qt from showing the button along with its parent; setVisible
    // refuses later requests while parked_ is set.
    hide();
  }
}

void CPngButton::MoveSkinControl(int x, int y) {
  move(x, y);
  update();
}

void CPngButton::SetFaceOffset(int x, int y) {
  faceOffset_ = QPoint(x, y);
  ResetPointerState();
  UpdateOpaque();
}

void CPngButton::SetPicture(const QImage* picture) {
  // Offset 1,1 makes FaceRect start at 0,0, so the picture is drawn from its own top-left corner.
  SetFaceImages(1, 1, picture, picture, picture, picture, picture, true);
}

void CPngButton::SetStateImages(const QImage* normal, const QImage* hover, const QImage* pressed,
                                const QImage* disabled, const QImage* extra, bool repaint) {
  SetFaceImages(faceOffset_.x(), faceOffset_.y(), normal, hover, pressed, disabled, extra,
                repaint);
}

void CPngButton::SetToggleImages(const QImage* off, const QImage* on, bool enable, int choice,
                                 bool repaint) {
  toggleOff_ = off;
  toggleOn_ = on;
  // The face pictures are left in place, so turning the mode off brings them back without setting
  // them again.
  toggleMode_ = enable;
  toggleChoice_ = choice != 0;
  UpdateOpaque();
  if (repaint) update();
}

void CPngButton::SetExtraState(bool on, bool repaint) {
  extra_ = on;
  if (repaint) update();
}

void CPngButton::SetFrameMode(QColor colour, int level, bool on) {
  frameColour_ = colour;
  frameLevel_ = on && level > 100 ? 100 : level;
  frameMode_ = on;
  UpdateOpaque();
  update();
}

void CPngButton::SetTextStyle(bool show, int pointSize, const QString& face, QColor normal,
                              QColor hover, QColor pressed, QColor disabled, QColor extra,
                              unsigned format) {
  caption_.show = show;
  caption_.pointSize = pointSize;
  caption_.face = face;
  caption_.normal = normal;
  caption_.hover = hover;
  caption_.pressed = pressed;
  caption_.disabled = disabled;
  caption_.extra = extra;
  caption_.format = format;
  update();
}

void CPngButton::SetTextAngle(int tenthsOfDegree, bool heavy) {
  caption_.angle = tenthsOfDegree;
  caption_.heavy = heavy;
  update();
}

void CPngButton::SetTextMargins(int left, int right, int top, int bottom) {
  caption_.marginLeft = left;
  caption_.marginRight = right;
  caption_.marginTop = top;
  caption_.marginBottom = bottom;
  update();
}

void CPngButton::SetLegend(const QString& legend) {
  if (legend == legend_) return;
  legend_ = legend;
  update();
}

void CPngButton::DrawLegend(QPainter& painter) {
  // The keycap as the skin draws it: a cap two pixels above its skirt, sunk
  // by one pixel while pressed.
  QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Toggle mode is left out because Look, too, ranks it above the pressed state.
  const bool pressed = isEnabled() && !toggleMode_ && isDown();
  if (pressed) {
    box.translate(0, 1);
  } else {
    // On a button 40 pixels high the middle of the legend lies at 19 when released and at 21 when
    // pressed, as only the released box gives up two pixels at the bottom.
    box.adjust(0, 0, 0, -2);
  }
  box.adjust(2, 1, -2, -1);
  QColor ink("#d9dee7");
  if (!isEnabled()) {
    ink = QColor("#4a505b");
  } else if (pressed) {
    ink = QColor("#9fe9ff");
  } else if (hover_) {
    ink = Qt::white;
  } else if (extra_) {
    ink = QColor("#00c2ff");
  }
  // Words in small type, one or two characters large and bold.
  const bool word = legend_.size() > 2;
  // "F1" starts at 13 pixels in bold, "Esc" at 10 in normal weight. The weight follows the length
  // alone and does not change while the size shrinks.
  int pixels = word ? 10 : 13;
  const auto font = [&word](int size) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(size);
    f.setBold(!word);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
  };
  // The size goes down a pixel at a time until the legend fits or reaches 7, where it is drawn
  // even if still too wide. On a button 40 pixels wide the box is 35 wide and the text may take
  // 31.
  QFont legendFont = font(pixels);
  while (pixels > 7 && QFontMetrics(legendFont).horizontalAdvance(legend_) > box.width() - 4) legendFont = font(--pixels);
  // Font, pen and antialiasing are put back so that they do not carry over into the layers
  // paintEvent draws next.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(legendFont);
  painter.setPen(ink);
  painter.drawText(box, Qt::AlignCenter, legend_);
  painter.restore();
}

void CPngButton::SetTooltip(const QString& text, bool activate) {
  if (text.isEmpty()) return;
  tooltipText_ = text;
  tooltipActive_ = activate;
  // A picture button without a caption is named by its tooltip for
  // assistive technology; one with a caption is named by that.
  setAccessibleDescription(text);
  // The caption is looked at only during this call, so a button that is to be named by its caption
  // needs it set beforehand.
  if (this->text().isEmpty()) setAccessibleName(text);
  if (!activate) QToolTip::hideText();
}

void CPngButton::SetPaintCallback(PaintCallback callback) { paintCallback_ = std::move(callback); }

void CPngButton::SetTint(QColor colour, int strengthPercent) {
  tint_ = colour;
  tintStrength_ = std::clamp(strengthPercent, 0, 100);
  update();
}

// Qt does not paint what lies beneath an opaque widget, so one uncovered or transparent pixel
// would show stale content. Every state the present mode can reach is tested, which is why hover,
// press or disabling need no new test. With offset 11,21 and size 30x20 each picture must contain
// the rectangle at 10,20 of that size. A missing or still empty picture counts as not covering.
void CPngButton::UpdateOpaque() {
  const QRect source = FaceRect();
  const auto covers = [&source](const QImage* picture) {
    return picture && !picture->hasAlphaChannel() && picture->rect().contains(source);
  };
  const bool opaque = !frameMode_ && covers(faces_.disabled) &&
                      (toggleMode_ ? covers(toggleOff_) && covers(toggleOn_)
                                   : covers(faces_.normal) && covers(faces_.hover) && covers(faces_.pressed) &&
                                         covers(faces_.extra));
  setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void CPngButton::resizeEvent(QResizeEvent* event) {
  UpdateOpaque();
  QAbstractButton::resizeEvent(event);
}

// The last member is true only for the plain normal face; toggle mode reports false although it
// borrows the normal caption colour.
CPngButton::Appearance CPngButton::Look() const {
  if (!isEnabled()) return {faces_.disabled, caption_.disabled, false};
  if (toggleMode_) return {toggleChoice_ ? toggleOn_ : toggleOff_, caption_.normal, false};
  if (isDown()) return {faces_.pressed, caption_.pressed, false};
  if (hover_) return {faces_.hover, caption_.hover, false};
  if (extra_) return {faces_.extra, caption_.extra, false};
  return {faces_.normal, caption_.normal, true};
}

// Layers go from bottom to top: face, legend, tint, caption, focus mark. The tint therefore
// colours the legend but not the caption. Frame mode replaces the first three and keeps the last
// two.
void CPngButton::paintEvent(QPaintEvent*) {
  const auto [picture, textColour, normalShown] = Look();
  QPainter painter(this);
  if (frameMode_) {
    painter.setPen(QPen(frameColour_, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The two-pixel pen is centred on this rectangle, so one pixel inside the edge makes it fill
    // exactly the outer two pixels.
    painter.drawRect(QRectF(1, 1, width() - 2, height() - 2));
  } else {
    if (picture && !picture->isNull()) {
      painter.drawImage(QPoint(0, 0), *picture, FaceRect());
    }
    if (!legend_.isEmpty()) DrawLegend(painter);
    if (tint_.isValid()) {
      QColor overlay = tint_;
      // A strength of 50 gives an alpha of 127, and 100 gives 255.
      overlay.setAlpha(tintStrength_ * 255 / 100);
      painter.fillRect(rect(), overlay);
    }
  }
  if (caption_.show) DrawCaption(painter, textColour);
  if (FocusMarkShown()) {
    painter.setPen(QPen(FocusMarkColour(), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(1, 1, width() - 2, height() - 2));
  }
  // Qt allows one active painter on a widget at a time, so this one ends before the callback,
  // which may then open its own on the button.
  painter.end();
  // A window may decode its pictures after handing them out (the main
  // window does on first show): look again once they are drawn.
  UpdateOpaque();
  if (paintCallback_) paintCallback_(this, normalShown);
}

QFont CPngButton::CaptionFont() const {
  QFont font(caption_.face);
  // Points become pixels at the screen's resolution: 10 points at 96 dpi give 13. The minimum of 1
  // is there because Qt rejects a pixel size of zero or less.
  font.setPixelSize(std::max(1, caption_.pointSize * logicalDpiY() / 72));
  font.setWeight(caption_.heavy ? QFont::Black : QFont::Normal);
  return font;
}

QRect CPngButton::CaptionBox() const {
  // Margins are added to each edge as signed offsets, so a positive left but a negative right
  // margin narrows the box: 4 and -4 on a width of 60 leave 52.
  return rect().adjusted(caption_.marginLeft, caption_.marginTop, caption_.marginRight, caption_.marginBottom);
}

bool CPngButton::CaptionFits() const {
  if (!caption_.show || caption_.angle != 0 || (caption_.format & kTextWordBreak) != 0) return true;
  const QString caption = text().left(kMaxCaptionLength);
  return QFontMetrics(CaptionFont()).horizontalAdvance(caption) <= CaptionBox().width();
}

void CPngButton::DrawCaption(QPainter& painter, const QColor& colour) {
  const QString caption = text().left(kMaxCaptionLength);
  const QFont font = CaptionFont();
  painter.setFont(font);
  painter.setPen(colour);

  QRect box = CaptionBox();
  const int flags = QtTextFlags(caption_.format);
  // Only an unturned, normal-weight caption lets Qt lay it out and wrap it directly; a heavy one
  // takes the longer way even at angle 0.
  if (caption_.angle == 0 && !caption_.heavy) {
    painter.drawText(box, flags, caption);
    return;
  }

  const QFontMetrics metrics(font);
  const int cx = metrics.horizontalAdvance(caption);
  const int cy = metrics.height();
  const double theta = caption_.angle / 10.0 * std::numbers::pi / 180.0;
  if (caption_.heavy) {
    // Centre the turned text: shift the box by the turned extent.
    const int w = box.width();
    const int h = box.height();
    const int cosX = static_cast<int>(std::cos(theta) * cx);
    const int sinX = static_cast<int>(std::sin(theta) * cx);
    // An edge moves only where the turned text is smaller than the box. At angle 0, with a box 100
    // wide and text 40 wide, the left edge moves by 30, which puts left-aligned text in the
    // middle.
    if (cosX < w) box.setLeft(box.left() + (w - cosX) / 2 - static_cast<int>(std::sin(theta) * cy) / 2);
    if (sinX < h) box.setBottom(box.bottom() - (h - sinX) / 2 + static_cast<int>(std::cos(theta) * cy) / 2);
  }
  // Lay the text out unturned in the box, then turn it about its start point.
  const QRect laid = metrics.boundingRect(box, flags, caption);
  painter.save();
  painter.translate(laid.topLeft());
  // QPainter turns clockwise for positive degrees while caption angles run counter-clockwise,
  // hence the sign: 450 becomes -45 degrees.
  painter.rotate(-caption_.angle / 10.0);
  // Drawing at a point takes the baseline, so going down by the ascent puts the text's top on the
  // start point. It does not wrap or align; the format acts only through `laid`.
  painter.drawText(QPoint(0, metrics.ascent()), caption);
  painter.restore();
}

void CPngButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  if (!tooltipText_.isEmpty()) {
    // Made when the pointer first rests here: a window of key buttons that
    // all have tooltips need not make a timer for each at start.
    if (!tooltipTimer_) {
      tooltipTimer_ = new QTimer(this);
      tooltipTimer_->setSingleShot(true);
      tooltipTimer_->setInterval(kTooltipDelayMs);
      connect(tooltipTimer_, &QTimer::timeout, this, &CPngButton::ShowTooltip);
    }
    // Each entry makes the tooltip active again, so SetTooltip with `activate` false cancels it
    // only for the present stay of the pointer.
    tooltipActive_ = true;
    tooltipTimer_->start();
  }
  QAbstractButton::enterEvent(event);
}

void CPngButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  if (tooltipTimer_) tooltipTimer_->stop();
  QAbstractButton::leaveEvent(event);
}

void CPngButton::ShowTooltip() {
  // Checked again because ResetPointerState or SetTooltip may have changed things during the delay
  // without stopping the timer.
  if (hover_ && tooltipActive_ && !tooltipText_.isEmpty()) {
    QToolTip::showText(mapToGlobal(QPoint(0, height())), tooltipText_, this);
  }
}

void CPngButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // A fast second click is a click of its own, not a double click.
  mousePressEvent(event);
}

bool CPngButton::event(QEvent* event) {
  // Tooltips follow the button's own 300 ms delay, not the style's.
  if (event->type() == QEvent::ToolTip) return true;
  return QAbstractButton::event(event);
}

void CPngButton::setVisible(bool visible) { QAbstractButton::setVisible(visible && !parked_); }

void CPngButton::focusInEvent(QFocusEvent* event) {
  const Qt::FocusReason reason = event->reason();
  // A window coming back keeps the mark as it was when it went.
  if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
    keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
  // Focus given for other reasons, such as a click or a plain setFocus(), clears the flag. Code
  // that moves focus by keys must pass a Tab or shortcut reason for the mark to appear.
  update();
  QAbstractButton::focusInEvent(event);
}

void CPngButton::nextCheckState() {
  // Qt calls this on a click to flip the checked state; the click signal is still sent, and
  // setChecked by the owner still works.
  if (!checkedByOwner_) QAbstractButton::nextCheckState();
}

void CPngButton::focusOutEvent(QFocusEvent* event) {
  // Repaints without the mark but leaves keyboardFocus_ alone, so that focusInEvent can bring the
  // mark back when the window is active again.
  update();
  QAbstractButton::focusOutEvent(event);
}

void SetCaptionLook(CPngButton& button, CaptionLook look) {
  if (look == CaptionLook::MainWindow) {
    // These values hold red in the low byte, unlike the #rrggbb strings below: 0xFF6400 is red 0,
    // green 100, blue 255.
    button.SetTextStyle(true, 10, "Arial Unicode MS", Qt::white, ColorFromRef(0x0082FF), ColorFromRef(0x049BFF),
                        ColorFromRef(0x7F7F7F), ColorFromRef(0xFF6400), kTextCentered);
  } else {
    button.SetTextStyle(true, 9, "DejaVu Sans", QColor("#d9dee7"), Qt::white, QColor("#9fe9ff"),
                        QColor("#4a505b"), QColor("#00c2ff"), kTextCentered);
  }
}

}  // namespace tolvaren
