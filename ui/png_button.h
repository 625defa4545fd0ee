// The image button every skinned window is built from.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>

#include "files/skin.h"

class QTimer;

namespace tolvaren {

struct StateImages;

// Text format bits of a button caption (the values the skin and the windows
// use: 37 = centred horizontally and vertically on a single line).
enum TextFormat : unsigned {
  kTextLeft = 0x00,
  kTextCenter = 0x01,
  kTextRight = 0x02,
  kTextVCenter = 0x04,
  kTextBottom = 0x08,
  kTextWordBreak = 0x10,
  kTextSingleLine = 0x20,
};
inline constexpr unsigned kTextCentered = kTextCenter | kTextVCenter | kTextSingleLine;

// Qt alignment and text flags for a caption format.
int QtTextFlags(unsigned format);

// A colour held as 0x00BBGGRR (red in the low byte), as the language, skin
// and lighting files hold colours.
QColor ColorFromRef(unsigned ref);

// A button that draws its face from full-window state pictures: the face is
// the button-sized part of the chosen picture whose top-left corner is the
// face offset minus one pixel in each direction. The pictures are shared by
// every button of a window class and must outlive the buttons.
//
// The picture is chosen by the first matching case: disabled, toggle mode
// (the on or off picture), pressed, hover, extra state, otherwise normal.
class CPngButton : public QAbstractButton, public SkinImageButton {
  Q_OBJECT

 public:
  // Called after every repaint with whether the normal face was drawn.
  using PaintCallback = std::function<void(CPngButton* button, bool normalShown)>;

  explicit CPngButton(QWidget* parent = nullptr, int controlId = -1);
  ~CPngButton() override;

  void SetFaceImages(int x, int y, const QImage* normal, const QImage* hover,
                     const QImage* pressed, const QImage* disabled, const QImage* extra,
                     bool repaint);
  void SetFaceImages(int x, int y, const StateImages& images, bool repaint);
  // Shows one whole picture in every state (the lighting panel's switch,
  // direction and colour pictures).
  void SetPicture(const QImage* picture);
  // The picture of the normal state (the one SetPicture set).
  const QImage* NormalPicture() const { return faces_.normal; }
  void SetStateImages(const QImage* normal, const QImage* hover, const QImage* pressed,
                      const QImage* disabled, const QImage* extra, bool repaint);
  // While `enable` is set, `off` or `on` (choice != 0) replaces every state
  // picture except the disabled one.
  void SetToggleImages(const QImage* off, const QImage* on, bool enable, int choice, bool repaint);
  // The extra state shows a button as checked or selected.
  void SetExtraState(bool on, bool repaint);
  // While set, a click leaves a checkable button's checked state alone: the
  // owner checks the button it shows chosen (a row of which one is chosen).
  void SetCheckedByOwner(bool byOwner) { checkedByOwner_ = byOwner; }
  // While on, only a two-pixel frame in `colour` is drawn. `level` is kept
  // (capped at 100) but does not change the drawing.
  void SetFrameMode(QColor colour, int level, bool on);
  void SetTextStyle(bool show, int pointSize, const QString& face, QColor normal, QColor hover,
                    QColor pressed, QColor disabled, QColor extra, unsigned format);
  // A keycap legend drawn over the face, centred and shrunk to fit, in the
  // ink of the face's state: the key picture's labels, where the skin's
  // pictures leave them out. Empty: none.
  void SetLegend(const QString& legend);
  QString Legend() const { return legend_; }
  // Angle in tenths of a degree, counter-clockwise. `heavy` draws bold and
  // centres the turned text in the button.
  void SetTextAngle(int tenthsOfDegree, bool heavy);
  void SetTextMargins(int left, int right, int top, int bottom);
  // Shows `text` 300 ms after the pointer comes to rest on the button. An
  // empty text changes nothing. The text is also the button's accessible
  // description, and its accessible name while it has no caption.
  void SetTooltip(const QString& text, bool activate);
  void SetPaintCallback(PaintCallback callback);
  // A colour laid over the face at `strengthPercent` (the lighting preview
  // and per-key colours use 50). An invalid colour removes the tint.
  void SetTint(QColor colour, int strengthPercent = 50);
  void ClearTint() { SetTint(QColor()); }

  // Skin placement (files/skin.h): the face offset keeps the pictures.
  void SetSkinGeometry(const SkinRect& rect) override;
  void MoveSkinControl(int x, int y) override;
  void SetFaceOffset(int x, int y) override;
  void DisableSkinButton() override { setEnabled(false); }
  // A button the skin parks at one pixel stays hidden.
  void setVisible(bool visible) override;

  QPoint FaceOffset() const { return faceOffset_; }
  // The picture the face comes from as the button is now (none in frame
  // mode), and where in it the face lies.
  const QImage* ShownPicture() const { return frameMode_ ? nullptr : Look().picture; }
  QRect FaceRect() const { return QRect(faceOffset_ - QPoint(1, 1), size()); }
  bool IsHover() const { return hover_; }
  bool ExtraState() const { return extra_; }
  bool FrameMode() const { return frameMode_; }
  int FrameLevel() const { return frameLevel_; }
  QColor Tint() const { return tint_; }
  QString TooltipText() const { return tooltipText_; }
  // False when the caption is shown unturned on one line and is wider than
  // the part of the button it is drawn in, so that it is cut.
  bool CaptionFits() const;
  bool TooltipActive() const { return tooltipActive_; }
  // Whether the focus mark is drawn: the button has focus that the keyboard
  // brought (Tab, Shift+Tab, the arrows of the key picture), not a click.
  bool FocusMarkShown() const { return hasFocus() && keyboardFocus_; }

  // The colour of the focus mark: the skin's accent.
  static QColor FocusMarkColour() { return QColor(0x00, 0xC2, 0xFF); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void nextCheckState() override;

 private:
  struct Faces {
    const QImage* normal = nullptr;
    const QImage* hover = nullptr;
    const QImage* pressed = nullptr;
    const QImage* disabled = nullptr;
    const QImage* extra = nullptr;
  };
  struct Caption {
    bool show = false;
    int pointSize = 8;
    QString face = QStringLiteral("Tahoma Unicode MS");
    QColor normal = Qt::black;
    QColor hover = Qt::black;
    QColor pressed = Qt::black;
    QColor disabled = Qt::gray;
    QColor extra = Qt::black;
    unsigned format = kTextCentered;
    int marginLeft = 0;
    int marginRight = 0;
    int marginTop = 0;
    int marginBottom = 0;
    int angle = 0;
    bool heavy = false;
  };

  // What the button shows in its present state.
  struct Appearance {
    const QImage* picture;
    QColor textColour;
    bool normal;
  };
  Appearance Look() const;
  void ResetPointerState();
  // Marks the button opaque while every face it can show covers it with
  // opaque pixels, so a repaint (the lighting preview repaints the key
  // buttons 20 times a second) does not repaint the window beneath it.
  void UpdateOpaque();
  QFont CaptionFont() const;
  QRect CaptionBox() const;
  void DrawCaption(QPainter& painter, const QColor& colour);
  void DrawLegend(QPainter& painter);
  void ShowTooltip();

  Faces faces_;
  QPoint faceOffset_;
  const QImage* toggleOff_ = nullptr;
  const QImage* toggleOn_ = nullptr;
  bool toggleMode_ = false;
  bool toggleChoice_ = false;
  bool hover_ = false;
  bool extra_ = false;
  bool frameMode_ = false;
  QColor frameColour_;
  int frameLevel_ = 0;
  QColor tint_;
  int tintStrength_ = 50;
  Caption caption_;
  QString legend_;
  QString tooltipText_;
  bool tooltipActive_ = false;
  QTimer* tooltipTimer_ = nullptr;
  PaintCallback paintCallback_;
  bool keyboardFocus_ = false;
  bool parked_ = false;
  bool checkedByOwner_ = false;
};

// The caption looks of the skinned windows: the main window's own, and the
// one the other windows share. A button shows its caption only once a look
// is set.
enum class CaptionLook { MainWindow, Dialog };
void SetCaptionLook(CPngButton& button, CaptionLook look);

}  // namespace tolvaren
