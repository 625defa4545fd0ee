/*
 * Paints a keyboard program's skin pictures: window backgrounds, a second picture of each window
 * in a given control state, corner masks, lighting control pictures and icons. For a window,
 * DrawSurface lays down the body, then DrawElement picks a face by the element's look and by the
 * state, page and locks held in Scene. Elements with a separate face rectangle are left out of
 * that pass and drawn later by DrawAwayFaces, over a copied patch of surface. Lighting pictures
 * are chosen by file name and mostly sized from the main layout. Layout gaps and unknown picture
 * names raise std::runtime_error.
 */
#include "tools/skingen/painting.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "ui/skin_catalog.h"

namespace tolvaren::skingen {
namespace {

// Palette: near-black surfaces, one cyan accent.
const QColor kWindowTop("#13151a");
const QColor kWindowBottom("#0a0b0e");
const QColor kWindowBorder("#2a2e37");
const QColor kTitleBar("#15171c");
const QColor kDivider("#23272f");
const QColor kPlateTop("#1c1f26");
const QColor kPlateBottom("#15171c");
const QColor kPlateBorder("#2c3039");
const QColor kCard("#14161b");
const QColor kCardBorder("#23272f");
// The glows, the Sunken button border and the spinner repeat this colour as QColor(0, 194, 255,
// alpha), because they need transparency. Change those literals together with this one.
const QColor kAccent("#00c2ff");
const QColor kAccentDeep("#0b4457");
const QColor kAccentPress("#009fd4");
const QColor kText("#d9dee7");
const QColor kTextDim("#8d96a5");
const QColor kTextOff("#4a505b");
const QColor kDanger("#e5484d");
// Shared by WindowOutline, which gives the body fill, the clip and the mask, and by the border
// stroke in DrawSurface, so that all of them follow the same corner.
constexpr int kWindowRadius = 14;

// The size is in pixels, not points, so text keeps its size whatever resolution the paint device
// reports.
QFont Font(int pixels, bool bold = false) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// A pen is centred on its path, so the half pixel inset makes a one pixel border fill whole
// pixels. QRect(10, 20, 30, 40) becomes 10.5, 20.5 to 39.5, 59.5, and the border covers columns 10
// and 39 exactly.
QRectF Inner(QRect r) { return QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5); }

// Pass an invalid QColor() as the border to get a fill without an outline. The painter keeps the
// brush and pen set here, so callers set their own before drawing more.
void RoundRect(QPainter& p, QRectF r, qreal radius, const QBrush& fill, const QColor& border,
               qreal borderWidth = 1.0) {
  p.setBrush(fill);
  p.setPen(border.isValid() ? QPen(border, borderWidth) : QPen(Qt::NoPen));
  p.drawRoundedRect(r, radius, radius);
}

// The gradient is tied to the coordinates of r, not to the shape later filled with it, so pass the
// same box that is drawn.
QLinearGradient Vertical(QRectF r, QColor top, QColor bottom) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  return g;
}

// Text that fits its box: shrinks the font until it does.
void FitText(QPainter& p, QRectF box, const QString& text, int pixels, bool bold, QColor colour,
             int flags = Qt::AlignCenter) {
  // Four pixels of the width stay free: in a 60 pixel box the text must measure 56 or less.
  // Shrinking stops at 7 pixels, and text still too wide then is drawn at that size anyway. Only
  // the width is tested, not the height. The final font and pen stay on the painter, which
  // DrawLink relies on.
  QFont font = Font(pixels, bold);
  while (pixels > 7 && QFontMetrics(font).horizontalAdvance(text) > box.width() - 4) {
    font = Font(--pixels, bold);
  }
  p.setFont(font);
  p.setPen(colour);
  p.drawText(box, flags, text);
}

void DrawGlyph(QPainter& p, QRectF box, Glyph glyph, QColor colour) {
  const QPointF c = box.center();
  // Glyphs scale from s, half the shorter side, and h, a quarter of it. An 18 by 18 box gives s =
  // 9 and h = 4.5; the pen would be 1.44 wide, so the lower limit of 1.6 applies and keeps small
  // glyphs legible.
  const qreal s = std::min(box.width(), box.height()) * 0.5;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(colour, std::max(1.6, s * 0.16), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const qreal h = s * 0.5;
  switch (glyph) {
    case Glyph::kNone: break;
    case Glyph::kClose:
      p.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
      p.drawLine(c + QPointF(-h, h), c + QPointF(h, -h));
      break;
    case Glyph::kMinimize: p.drawLine(c + QPointF(-h, h * 0.6), c + QPointF(h, h * 0.6)); break;
    case Glyph::kMenu:
      for (int i = -1; i <= 1; ++i) p.drawLine(c + QPointF(-h, i * h * 0.7), c + QPointF(h, i * h * 0.7));
      break;
    case Glyph::kHelp: {
      p.setFont(Font(static_cast<int>(s * 1.2), true));
      p.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    case Glyph::kGlobe:
      p.drawEllipse(c, h * 1.2, h * 1.2);
      p.drawEllipse(c, h * 0.5, h * 1.2);
      p.drawLine(c + QPointF(-h * 1.2, 0), c + QPointF(h * 1.2, 0));
      break;
    case Glyph::kChat: {
      QPainterPath bubble;
      bubble.addRoundedRect(QRectF(c.x() - h * 1.2, c.y() - h, h * 2.4, h * 1.6), h * 0.4, h * 0.4);
      p.drawPath(bubble);
      p.drawLine(c + QPointF(-h * 0.5, h * 0.6), c + QPointF(-h * 0.8, h * 1.2));
      break;
    }
    case Glyph::kShare: {
      const QPointF a = c + QPointF(-h, 0), b = c + QPointF(h, -h), d = c + QPointF(h, h);
      p.drawLine(a, b);
      p.drawLine(a, d);
      p.setBrush(colour);
      for (QPointF q : {a, b, d}) p.drawEllipse(q, h * 0.3, h * 0.3);
      break;
    }
    case Glyph::kLeft:
    case Glyph::kRight: {
      // One shape serves both directions by mirroring x. For kLeft dir is -1, so the two ends sit
      // at +h/2 and the tip at -h/2.
      const qreal dir = glyph == Glyph::kLeft ? -1 : 1;
      const QPointF pts[3] = {c + QPointF(-dir * h * 0.5, -h), c + QPointF(dir * h * 0.5, 0),
                              c + QPointF(-dir * h * 0.5, h)};
      p.drawPolyline(pts, 3);
      break;
    }
    case Glyph::kPlus:
      p.drawLine(c + QPointF(-h, 0), c + QPointF(h, 0));
      p.drawLine(c + QPointF(0, -h), c + QPointF(0, h));
      break;
    case Glyph::kMinus: p.drawLine(c + QPointF(-h, 0), c + QPointF(h, 0)); break;
    case Glyph::kKeyboard: {
      p.setPen(QPen(colour, 1.4));
      const QRectF body(c.x() - s * 0.9, c.y() - s * 0.55, s * 1.8, s * 1.1);
      p.drawRoundedRect(body, 2, 2);
      p.setBrush(colour);
      p.setPen(Qt::NoPen);
      // The dots keep a fixed size and row distance while the columns spread with the body, so a
      // much larger box widens the gaps between columns but not between rows.
      for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 5; ++col) {
          p.drawRect(QRectF(body.left() + 3 + col * (body.width() - 6) / 5, body.top() + 3 + row * 4, 2, 2));
        }
      }
      p.drawRect(QRectF(body.left() + body.width() * 0.3, body.bottom() - 4, body.width() * 0.4, 1.5));
      break;
    }
    case Glyph::kEraser: {
      // Clear: an arrow turning back to its start.
      const QRectF ring(c.x() - h * 1.1, c.y() - h * 1.1, h * 2.2, h * 2.2);
      // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock: this starts at
      // 100 degrees, just left of the top, and sweeps 280.
      p.drawArc(ring, 100 * 16, 280 * 16);
      // This is the ring's own point at 100 degrees: 1.1h * cos 100 is -0.19h, and 1.1h * sin 100
      // is 1.08h upwards. Work it out again if the ring's radius or start angle changes, or the
      // arrowhead comes off the arc.
      const QPointF tip = c + QPointF(-h * 0.19, -h * 1.08);
      const QPointF head[3] = {tip + QPointF(-h * 0.7, -h * 0.45), tip, tip + QPointF(-h * 0.5, h * 0.6)};
      p.drawPolyline(head, 3);
      break;
    }
    case Glyph::kFolder: {
      QPainterPath folder;
      folder.moveTo(c + QPointF(-h * 1.2, -h * 0.8));
      folder.lineTo(c + QPointF(-h * 0.3, -h * 0.8));
      folder.lineTo(c + QPointF(0, -h * 0.5));
      folder.lineTo(c + QPointF(h * 1.2, -h * 0.5));
      folder.lineTo(c + QPointF(h * 1.2, h * 0.9));
      folder.lineTo(c + QPointF(-h * 1.2, h * 0.9));
      folder.closeSubpath();
      p.drawPath(folder);
      break;
    }
  }
  p.restore();
}

// ---- Faces -------------------------------------------------------------------

void DrawKey(QPainter& p, QRect r, const QString& legend, FaceState state, bool gKey) {
  // gKey only alters the legend's resting colour; the states other than kNormal set their own text
  // colour, so there both kinds of key look alike.
  QRectF box = Inner(r);
  QColor top("#2b2f38"), bottom("#22252c"), border("#3a3f4a"), text = gKey ? kAccent : kText;
  qreal borderWidth = 1.0;
  bool bar = false;
  switch (state) {
    case FaceState::kNormal: break;
    case FaceState::kHover:
      top = QColor("#353a46");
      bottom = QColor("#2a2e38");
      border = kAccent;
      text = Qt::white;
      break;
    case FaceState::kPressed:
      top = QColor("#0d4357");
      bottom = kAccentDeep;
      border = kAccent;
      text = QColor("#9fe9ff");
      // The pressed cap moves down a pixel and has no skirt below, so it keeps its full height and
      // ends one pixel under r. Its surroundings need room for that.
      box.translate(0, 1);
      break;
    case FaceState::kSunken:
    case FaceState::kDisabled:
      top = bottom = QColor("#191b20");
      border = QColor("#25282f");
      text = kTextOff;
      break;
    case FaceState::kExtra:
      border = kAccent;
      borderWidth = 2.0;
      text = kAccent;
      bar = true;
      break;
  }
  p.setRenderHint(QPainter::Antialiasing);
  // A darker skirt under the cap gives it some height.
  if (state != FaceState::kPressed) {
    // The skirt goes first and the cap, cut two pixels shorter, covers it except for a dark strip
    // at the bottom.
    RoundRect(p, box.adjusted(0, 2, 0, 0), 5, QColor("#101115"), QColor());
    box.adjust(0, 0, 0, -2);
  }
  // The path moves inwards as the border thickens, so the outer edge stays put. A width of 1 gives
  // no shift; a width of 2 gives half a pixel, which takes a path from 0.5 to 1.0 and its stroke
  // from 0 to 2.
  RoundRect(p, box.adjusted(borderWidth / 2 - 0.5, borderWidth / 2 - 0.5, 0.5 - borderWidth / 2,
                            0.5 - borderWidth / 2),
            5, Vertical(box, top, bottom), border, borderWidth);
  if (bar) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(box.center().x() - 6, box.bottom() - 5, 12, 2), 1, 1);
  }
  if (!legend.isEmpty()) {
    // Three or more characters count as a word and start at 10 pixels in regular weight, while
    // shorter legends start at 13 in bold. So "F9" is large and bold but "F10" is small.
    const bool word = legend.size() > 2;
    FitText(p, box.adjusted(2, 1, -2, -1), legend, word ? 10 : 13, !word, text);
  }
}

// Primary buttons keep their own ink on hover, and both fill and ink in kExtra, where the thick
// accent border alone marks the state. kDisabled and kSunken drop the primary colours altogether.
void DrawButton(QPainter& p, QRect r, const QString& text, Glyph glyph, FaceState state,
                bool primary) {
  QRectF box = Inner(r);
  QColor fill = primary ? QColor("#0a8fc0") : QColor("#252931");
  QColor border = primary ? QColor("#19c6f5") : QColor("#393e49");
  QColor ink = primary ? QColor(Qt::white) : kText;
  qreal borderWidth = 1.0;
  switch (state) {
    case FaceState::kNormal: break;
    case FaceState::kHover:
      fill = primary ? QColor("#19a9db") : QColor("#2e333e");
      border = kAccent;
      ink = primary ? ink : QColor(Qt::white);
      break;
    case FaceState::kPressed:
      fill = primary ? QColor("#07739a") : QColor("#0d4a5f");
      border = kAccent;
      ink = QColor("#9fe9ff");
      box.translate(0, 1);
      break;
    case FaceState::kDisabled:
      fill = QColor("#1a1c21");
      border = QColor("#262930");
      ink = kTextOff;
      break;
    case FaceState::kSunken:
      fill = QColor("#17191e");
      border = QColor(0, 194, 255, 90);
      ink = QColor("#6d7584");
      box.translate(0, 1);
      break;
    case FaceState::kExtra:
      fill = primary ? fill : QColor("#10303d");
      border = kAccent;
      borderWidth = 2.0;
      ink = primary ? ink : kAccent;
      break;
  }
  p.setRenderHint(QPainter::Antialiasing);
  RoundRect(p, box.adjusted(borderWidth / 2 - 0.5, borderWidth / 2 - 0.5, 0.5 - borderWidth / 2,
                            0.5 - borderWidth / 2),
            6, fill, border, borderWidth);
  QRectF textBox = box;
  if (glyph != Glyph::kNone) {
    // The glyph is 18 pixels at most and leaves 4 above and below in lower buttons: an inner
    // height of 23 gives 15. It is centred when there is no text.
    const qreal side = std::min(box.height() - 8, 18.0);
    const QRectF glyphBox = text.isEmpty()
                                ? QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side)
                                : QRectF(box.left() + 8, box.center().y() - side / 2, side, side);
    DrawGlyph(p, glyphBox, glyph, ink);
    // Text is centred in what remains to the right of the glyph, not in the whole button. With an
    // 18 pixel glyph that area starts 28 pixels in.
    if (!text.isEmpty()) textBox.setLeft(glyphBox.right() + 2);
  }
  if (!text.isEmpty()) FitText(p, textBox, text, 12, true, ink);
}

// kExtra counts as selected whatever the caller passes, while kDisabled and kSunken suppress
// selection. A selected tab overrides the pressed colours, so pressing it shows no change; only
// hover still alters its fill.
void DrawTab(QPainter& p, QRect r, FaceState state, bool selected) {
  const QRectF box = Inner(r);
  QColor fill = Qt::transparent, line = kDivider;
  qreal lineWidth = 1;
  if (state == FaceState::kHover) {
    fill = QColor("#1d2027");
    line = QColor("#3a3f4a");
  } else if (state == FaceState::kPressed) {
    fill = QColor("#10303d");
    line = kAccentPress;
  } else if (state == FaceState::kExtra) {
    selected = true;
  }
  const bool off = state == FaceState::kDisabled || state == FaceState::kSunken;
  if (selected && !off) {
    fill = state == FaceState::kHover ? QColor("#232731") : QColor("#1b1e25");
    line = kAccent;
    lineWidth = 3;
  }
  p.setRenderHint(QPainter::Antialiasing);
  RoundRect(p, box, 6, fill, QColor());
  p.setPen(Qt::NoPen);
  p.setBrush(line);
  // The strip is measured up from the bottom edge, so the 3 pixel selected line grows upwards and
  // stays inside the tab.
  p.drawRoundedRect(QRectF(box.left() + 10, box.bottom() - lineWidth, box.width() - 20, lineWidth), 1, 1);
}

// danger matters only for hover and press, which turn red; at rest a close icon looks like the
// other icons.
void DrawIcon(QPainter& p, QRect r, Glyph glyph, FaceState state, bool danger) {
  const QRectF box = Inner(r);
  QColor fill = Qt::transparent, ink = kTextDim;
  switch (state) {
    case FaceState::kNormal: break;
    case FaceState::kHover:
      fill = danger ? kDanger : QColor("#2a2e37");
      ink = Qt::white;
      break;
    case FaceState::kPressed:
      fill = danger ? QColor("#b8383c") : kAccentPress;
      ink = danger ? QColor(Qt::white) : QColor("#04121a");
      break;
    case FaceState::kDisabled:
    case FaceState::kSunken: ink = QColor("#3a3f49"); break;
    case FaceState::kExtra: ink = kAccent; break;
  }
  p.setRenderHint(QPainter::Antialiasing);
  RoundRect(p, box, 6, fill, QColor());
  DrawGlyph(p, box.adjusted(7, 6, -7, -6), glyph, ink);
}

// Only kExtra lights the lamp; the other states draw it dark. The glow is painted before the lamp
// so that it lies behind it, and the label starts 11 pixels in to clear the lamp.
void DrawIndicator(QPainter& p, QRect r, const QString& text, FaceState state) {
  const QRectF box = Inner(r);
  const bool lit = state == FaceState::kExtra;
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF led(box.left() + 6, box.center().y());
  if (lit) {
    QRadialGradient glow(led, 6);
    glow.setColorAt(0, QColor(0, 194, 255, 160));
    glow.setColorAt(1, QColor(0, 194, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(led, 6, 6);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(lit ? kAccent : QColor("#30353f"));
  p.drawEllipse(led, 2.6, 2.6);
  FitText(p, box.adjusted(11, 0, 0, 0), text, 8, true, lit ? kText : QColor("#5d6573"),
          Qt::AlignVCenter | Qt::AlignLeft);
}

void DrawLink(QPainter& p, QRect r, const QString& text, FaceState state) {
  QColor ink = QColor("#7fd3f2");
  if (state == FaceState::kHover) ink = Qt::white;
  if (state == FaceState::kPressed) ink = kAccentPress;
  if (state == FaceState::kDisabled || state == FaceState::kSunken) ink = kTextOff;
  FitText(p, Inner(r), text, 11, false, ink, Qt::AlignVCenter | Qt::AlignRight);
  if (state == FaceState::kHover) {
    // FitText left its final font and pen on the painter, so the width matches the text even if it
    // was shrunk, and the line takes the text's colour. The text is right aligned, so the line is
    // measured back from the right edge.
    const int w = QFontMetrics(p.font()).horizontalAdvance(text);
    p.drawLine(QPointF(r.right() - w, r.bottom() - 3), QPointF(r.right(), r.bottom() - 3));
  }
}

void DrawPill(QPainter& p, QRect r, const QString& text) {
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = Inner(r);
  RoundRect(p, box, box.height() / 2, QColor("#1a1d23"), QColor("#30353f"));
  FitText(p, box, text, 10, true, kTextDim);
}

void DrawArea(QPainter& p, QRect r) {
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = Inner(r);
  RoundRect(p, box, 8, Vertical(box, QColor("#17191f"), QColor("#121419")), QColor("#262a32"));
}

void DrawTitle(QPainter& p, QRect r, const QString& title) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  p.drawRoundedRect(QRectF(r.left() + 2, r.top() + 10, 3, r.height() - 20), 1.5, 1.5);
  FitText(p, QRectF(r).adjusted(14, 0, 0, 0), title, 14, true, kText, Qt::AlignVCenter | Qt::AlignLeft);
}

// pages is a set of bits, and an element without bits belongs to every page. Scene::page is a bit
// too, not an index, and 0 shows everything: pages 5 appears for page 1 or 4 but not for 2.
bool OnPage(const Element& e, unsigned page) { return e.pages == 0 || page == 0 || (e.pages & page); }

// These keys are the ones compared with Scene::selectedTab; another element with the tab look can
// only appear selected through kExtra.
bool IsTab(const Element& e) {
  return e.key == "CONTROL_KEY" || e.key == "CONTROL_MACRO" || e.key == "CONTROL_MEDIA" ||
         e.key == "CONTROL_FUNCTION";
}

void DrawElement(QPainter& p, const WindowLayout& window, const Element& e, const Scene& scene) {
  if (!OnPage(e, scene.page)) return;
  FaceState state = scene.state;
  // The lock covers three of the four tabs and the clear control. CONTROL_MACRO is left out on
  // purpose of the list here, so it keeps the scene's state.
  const bool locked = scene.lockedTabs && (e.key == "CONTROL_KEY" || e.key == "CONTROL_MEDIA" ||
                                           e.key == "CONTROL_FUNCTION" || e.key == "CONTROL_CLEAR");
  if (locked) state = FaceState::kDisabled;
  // Lock lights and flip picture are always disabled controls: their
  // disabled face is their ordinary look.
  if (e.look == Look::kIndicator && (state == FaceState::kDisabled || state == FaceState::kSunken)) {
    // kExtra is not touched here, so a scene in that state still lights the lamps.
    state = FaceState::kNormal;
  }
  // The face functions leave pens, brushes, fonts and hints behind. Saving here keeps one
  // element's settings from reaching the next.
  p.save();
  switch (e.look) {
    case Look::kKey: DrawKey(p, e.rect, e.text, state, false); break;
    case Look::kGKey: DrawKey(p, e.rect, e.text, state, true); break;
    case Look::kButton: DrawButton(p, e.rect, e.text, e.glyph, state, false); break;
    case Look::kPrimary: DrawButton(p, e.rect, e.text, e.glyph, state, true); break;
    case Look::kTab: DrawTab(p, e.rect, state, IsTab(e) && e.key == scene.selectedTab); break;
    case Look::kIcon: DrawIcon(p, e.rect, e.glyph, state, false); break;
    case Look::kCloseIcon: DrawIcon(p, e.rect, e.glyph, state, true); break;
    case Look::kIndicator: DrawIndicator(p, e.rect, e.text, state); break;
    case Look::kLink: DrawLink(p, e.rect, e.text, state); break;
    case Look::kPill: {
      // "normal|extra": a pill may name another setting in its extra state.
      const QStringList texts = e.text.split('|');
      DrawPill(p, e.rect, state == FaceState::kExtra ? texts.back() : texts.front());
      break;
    }
    case Look::kArea: DrawArea(p, e.rect); break;
    // The text comes from the scene, not from the element, so one layout can serve windows with
    // different titles.
    case Look::kTitle: DrawTitle(p, e.rect, scene.title); break;
    case Look::kBare:
      // A bare element shows its glyph in the dim colour whatever the state, with no background of
      // its own.
      if (e.glyph != Glyph::kNone) DrawGlyph(p, QRectF(e.rect).adjusted(5, 5, -5, -5), e.glyph, kTextDim);
      break;
    case Look::kUnused: break;
  }
  p.restore();
  (void)window;
}

// ---- Window surfaces ----------------------------------------------------------

QPainterPath WindowOutline(QSize size) {
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), kWindowRadius, kWindowRadius);
  return path;
}

void DrawCard(QPainter& p, QRectF r) { RoundRect(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 10, kCard, kCardBorder); }

// `at` is the top left corner of the block, while drawText takes a baseline; the offsets of 20 and
// 35 turn one into the other.
void DrawWordmark(QPainter& p, QPointF at, const QString& title, const QString& subtitle) {
  QFont big = Font(17, true);
  big.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  p.setFont(big);
  p.setPen(Qt::white);
  p.drawText(at + QPointF(0, 20), title);
  QFont small = Font(9, true);
  small.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  p.setFont(small);
  p.setPen(kAccent);
  p.drawText(at + QPointF(1, 35), subtitle);
}

// Apart from the title bar and the glow's width, the positions are fixed numbers for one window
// size. Resizing the main layout means moving them by hand.
void DrawMainSurface(QPainter& p, const WindowLayout& w) {
  // Title bar.
  p.setPen(Qt::NoPen);
  p.setBrush(kTitleBar);
  p.drawRect(QRectF(0, 0, w.size.width(), 52));
  p.setPen(kDivider);
  // The half pixel puts the one pixel line fully on row 52, right under the bar that fills rows 0
  // to 51. On a whole number antialiasing would smear it over two rows.
  p.drawLine(QPointF(0, 52.5), QPointF(w.size.width(), 52.5));
  DrawWordmark(p, QPointF(24, 6), QStringLiteral("HALVOREN"), QStringLiteral("Q318-RGB KEYBOARD"));
  // Keyboard plate with an underglow along its lower edge.
  const QRectF plate(46.5, 62.5, 1007, 283);
  QRadialGradient glow(QPointF(plate.center().x(), plate.bottom()), plate.width() * 0.55);
  glow.setColorAt(0, QColor(0, 194, 255, 38));
  glow.setColorAt(1, QColor(0, 194, 255, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  // The band runs from 40 pixels above the plate's lower edge to 20 below it. The plate and cards
  // are painted later and cover their share, so the order leaves the glow visible only around
  // them.
  p.drawRect(QRectF(0, plate.bottom() - 40, w.size.width(), 60));
  RoundRect(p, plate, 12, Vertical(plate, kPlateTop, kPlateBottom), kPlateBorder);
  // Both ends are fully transparent, so the coloured line fades out before the plate's rounded
  // corners instead of stopping sharply.
  QLinearGradient rgb(plate.bottomLeft(), plate.bottomRight());
  rgb.setColorAt(0.0, QColor(0, 194, 255, 0));
  rgb.setColorAt(0.25, QColor(0, 194, 255, 200));
  rgb.setColorAt(0.6, QColor(140, 90, 255, 200));
  rgb.setColorAt(0.85, QColor(255, 60, 140, 180));
  rgb.setColorAt(1.0, QColor(255, 60, 140, 0));
  p.setPen(QPen(QBrush(rgb), 2));
  p.drawLine(QPointF(plate.left() + 24, plate.bottom()), QPointF(plate.right() - 24, plate.bottom()));
  // Lower panels: lighting on the left, profiles and actions on the right.
  DrawCard(p, QRectF(46, 358, 660, 190));
  DrawCard(p, QRectF(718, 358, 336, 190));
  p.setPen(kDivider);
  // The line keeps 16 pixels from either side of the right card: 718 + 16 = 734 and 1054 - 16 =
  // 1038.
  p.drawLine(QPointF(734, 488.5), QPointF(1038, 488.5));
}

void DrawDialogSurface(QPainter& p, const WindowLayout& w, const QString& title) {
  p.setPen(Qt::NoPen);
  p.setBrush(kTitleBar);
  p.drawRect(QRectF(0, 0, w.size.width(), 48));
  p.setPen(kDivider);
  p.drawLine(QPointF(0, 48.5), QPointF(w.size.width(), 48.5));
  // Without a title the accent mark is left out as well, so the bar stays empty for a kTitle
  // element to fill from the scene.
  if (!title.isEmpty()) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(18, 16, 3, 16), 1.5, 1.5);
    QFont font = Font(14, true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(font);
    p.setPen(kText);
    p.drawText(QRectF(30, 0, w.size.width() - 40, 48), Qt::AlignVCenter | Qt::AlignLeft, title);
  }
}

// Nothing is painted outside the rounded outline, so the corners keep whatever the target image
// held before.
void DrawSurface(QPainter& p, const WindowLayout& w) {
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath outline = WindowOutline(w.size);
  p.fillPath(outline, Vertical(QRectF(QPointF(0, 0), w.size), kWindowTop, kWindowBottom));
  p.save();
  // The bars are plain rectangles running to the window's edges. Without the clip their square
  // corners would stick out of the rounded outline.
  p.setClipPath(outline);
  if (w.name == "main") {
    DrawMainSurface(p, w);
  } else if (w.name == "profile") {
    DrawDialogSurface(p, w, QStringLiteral("PROFILE LIBRARY"));
  } else {
    DrawDialogSurface(p, w, QString());
    p.setPen(kDivider);
    p.drawLine(QPointF(16, 84.5), QPointF(w.size.width() - 16, 84.5));
  }
  p.restore();
  p.setBrush(Qt::NoBrush);
  // The border comes after the clip is lifted and after the bars, so that it lies whole on top of
  // them.
  p.setPen(QPen(kWindowBorder, 1));
  p.drawRoundedRect(QRectF(0.5, 0.5, w.size.width() - 1, w.size.height() - 1), kWindowRadius,
                    kWindowRadius);
}

void PaintWindow(QPainter& p, const WindowLayout& w, const Scene& scene) {
  DrawSurface(p, w);
  for (const Element& e : w.elements) {
    // An element with a face rectangle is drawn by DrawAwayFaces instead. PaintBackground does not
    // call that function, so such elements are missing from its picture.
    if (e.face.isEmpty()) DrawElement(p, w, e, scene);
  }
}

// The faces kept away from their place, each on the window's surface as it
// is under its place, with its cap two pixels inside, as a keycap sits in
// its key unit.
void DrawAwayFaces(QImage& image, const WindowLayout& w, const Scene& scene) {
  QImage surface(w.size, QImage::Format_RGB32);
  {
    // The inner block ends this painter before the surface is read as a source image below.
    QPainter p(&surface);
    DrawSurface(p, w);
  }
  QPainter p(&image);
  // The same shift as in PaintStatePicture; the two must stay equal, or these faces land a pixel
  // away from the rest of the picture.
  p.translate(-1, -1);
  for (const Element& e : w.elements) {
    if (e.face.isEmpty()) continue;
    // The patch is taken from under the element's real place and has that place's size, so
    // gradients and dividers continue behind the cap. It is copied even when DrawElement then
    // skips the element because it is on another page.
    p.drawImage(e.face.topLeft(), surface, e.rect);
    Element cap = e;
    // Only the rectangle is changed in the copy. A 40 by 40 face gives a 36 by 36 cap, and the
    // margin also takes the pixel by which a pressed key moves down.
    cap.rect = e.face.adjusted(2, 2, -2, -2);
    DrawElement(p, w, cap, scene);
  }
}

void DrawArrowSprite(QPainter& p, const Sprite& s) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The sprite is cleared to the card colour first, so it replaces what PaintWindow left there
  // rather than mixing with it.
  p.fillRect(s.rect, kCard);
  DrawGlyph(p, QRectF(s.rect).adjusted(2, 6, -2, -6), s.pointsLeft ? Glyph::kLeft : Glyph::kRight,
            s.bright ? kAccent : QColor("#3a3f49"));
  p.restore();
}

QImage NewPicture(QSize size, QColor fill) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

// ---- Lighting pictures -----------------------------------------------------------

QSize ControlSize(const WindowLayout& main, const char* key) {
  const Element* e = main.Find(key);
  if (!e || e->rect.isEmpty()) throw std::runtime_error(std::string("no place for ") + key);
  return e->rect.size();
}

QImage Slider(QSize size, int position) {
  QImage image = NewPicture(size, kCard);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The margin must hold the knob at both ends: its radius of 6.5 plus half the 2 pixel pen makes
  // 7.5.
  constexpr qreal kMargin = 9;
  const qreal y = size.height() / 2.0;
  const qreal span = size.width() - 2 * kMargin;
  // Positions outside 0 to 4 are clamped. A width of 218 leaves a span of 200, so position 3 puts
  // the knob at 9 + 150 = 159.
  const qreal x = kMargin + span * std::clamp(position, 0, 4) / 4.0;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#2a2e37"));
  p.drawRoundedRect(QRectF(kMargin, y - 2, span, 4), 2, 2);
  // The gradient spans the whole track, not just the filled part, so a given spot has the same
  // colour at each position that fills it.
  QLinearGradient fill(QPointF(kMargin, 0), QPointF(kMargin + span, 0));
  fill.setColorAt(0, QColor("#006f93"));
  fill.setColorAt(1, kAccent);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(kMargin, y - 2, x - kMargin, 4), 2, 2);
  for (int i = 0; i <= 4; ++i) {
    const qreal tx = kMargin + span * i / 4.0;
    p.setBrush(tx <= x ? kAccent : QColor("#3a3f49"));
    p.drawEllipse(QPointF(tx, y), 2, 2);
  }
  p.setBrush(Qt::white);
  p.setPen(QPen(kAccent, 2));
  p.drawEllipse(QPointF(x, y), 6.5, 6.5);
  return image;
}

QImage Switch(QSize size, bool on) {
  QImage image = NewPicture(size, kCard);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track(2, 3, size.width() - 4, size.height() - 6);
  RoundRect(p, track, track.height() / 2, on ? kAccent : QColor("#2a2e37"), on ? kAccent : QColor("#3a3f49"));
  const qreal r = track.height() / 2 - 3;
  // The knob keeps 3 pixels from the track's end and sides. In a 40 by 20 picture the track runs
  // from 2 to 38 and the knob's radius is 4, so its centre is at 31 when on and 9 when off.
  const QPointF knob(on ? track.right() - r - 3 : track.left() + r + 3, track.center().y());
  p.setPen(Qt::NoPen);
  p.setBrush(on ? QColor(Qt::white) : kTextDim);
  p.drawEllipse(knob, r, r);
  p.setFont(Font(9, true));
  p.setPen(on ? QColor("#04121a") : kTextDim);
  // The label goes in the half the knob has left: on the left for ON, on the right for OFF.
  p.drawText(on ? QRectF(track.left() + 4, track.top(), track.width() / 2, track.height())
                : QRectF(track.center().x() - 4, track.top(), track.width() / 2, track.height()),
             Qt::AlignCenter, on ? QStringLiteral("ON") : QStringLiteral("OFF"));
  return image;
}

// The callback gets a box 5 pixels inside the frame and the ink for the selection. It must set its
// own pen and brush, since the painter still holds those of the frame.
QImage Choice(QSize size, bool selected, const std::function<void(QPainter&, QRectF, QColor)>& draw) {
  QImage image = NewPicture(size, kCard);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(0.5, 0.5, size.width() - 1, size.height() - 1);
  RoundRect(p, box, 5, selected ? QColor("#10303d") : QColor("#1d2027"),
            selected ? kAccent : QColor("#30353f"));
  draw(p, box.adjusted(5, 5, -5, -5), selected ? kAccent : kTextDim);
  return image;
}

// outward only counts when pair is true. The angle is in degrees and turns clockwise on screen,
// around the box's centre because the translation comes before the rotation.
void Arrows(QPainter& p, QRectF box, QColor ink, qreal angle, bool outward, bool pair) {
  p.save();
  p.translate(box.center());
  p.rotate(angle);
  p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // One pixel is kept back for half of the 2 pixel pen, so an unrotated chevron fills the box's
  // height without leaving it.
  const qreal h = box.height() / 2 - 1;
  const auto chevron = [&](qreal x, qreal dir) {
    const QPointF pts[3] = {{x - dir * h * 0.5, -h}, {x + dir * h * 0.5, 0}, {x - dir * h * 0.5, h}};
    p.drawPolyline(pts, 3);
  };
  if (!pair) {
    chevron(0, 1);
  } else {
    chevron(outward ? -h * 0.9 : -h * 0.4, outward ? -1 : 1);
    chevron(outward ? h * 0.9 : h * 0.4, outward ? 1 : -1);
  }
  p.restore();
}

// The pen width scales with the shape, so a smaller tick keeps its proportions.
void CheckMark(QPainter& p, QPointF c, qreal scale, QColor ink) {
  p.setPen(QPen(ink, 2 * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF pts[3] = {c + QPointF(-4, 0) * scale, c + QPointF(-1, 3) * scale,
                          c + QPointF(4.5, -3.5) * scale};
  p.drawPolyline(pts, 3);
}

QImage ColourChip(QSize size, QColor colour, bool selected) {
  QImage image = NewPicture(size, kCard);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(size.width() / 2.0, size.height() / 2.0);
  // For a 20 by 20 chip r is 9. The ring's stroke covers radii 7 to 9 and the disc ends at 5,
  // which leaves a 2 pixel gap of card colour. The disc has the same size unselected, so selecting
  // does not make it jump.
  const qreal r = std::min(size.width(), size.height()) / 2.0 - 1;
  if (selected) {
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r - 1, r - 1);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(c, r - 4, r - 4);
  if (selected) CheckMark(p, c, 0.8, Qt::white);
  return image;
}

QImage CheckBox(QSize size, bool on) {
  QImage image = NewPicture(size, kCard);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(1.5, 1.5, size.width() - 3, size.height() - 3);
  RoundRect(p, box, 4, on ? kAccent : QColor("#1d2027"), on ? kAccent : QColor("#4a505b"), 1.2);
  if (on) CheckMark(p, box.center(), 1.0, QColor("#04121a"));
  return image;
}

QImage Spinner(QSize size, int frame) {
  QImage image = NewPicture(size, kCard);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF ring = QRectF(3, 3, size.width() - 6, size.height() - 6);
  p.setPen(QPen(QColor("#2a2e37"), 3));
  p.drawEllipse(ring);
  // A frame turns the start by 36 degrees clockwise, so ten frames make a full turn. The gradient
  // takes degrees but drawArc takes sixteenths: frame 3 is -108 here and -1728 there. Change both
  // together.
  QConicalGradient arc(ring.center(), -frame * 36.0);
  arc.setColorAt(0, kAccent);
  arc.setColorAt(0.35, QColor(0, 194, 255, 0));
  arc.setColorAt(1, QColor(0, 194, 255, 0));
  p.setPen(QPen(QBrush(arc), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(ring, -frame * 36 * 16, -110 * 16);
  return image;
}

void Brush(QPainter& p, QRectF box, QColor ink) {
  p.save();
  p.translate(box.center());
  p.rotate(40);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  const qreal h = box.height() / 2;
  p.drawRoundedRect(QRectF(-1.3, -h, 2.6, h * 1.1), 1, 1);
  p.drawRoundedRect(QRectF(-3, h * 0.15, 6, h * 0.8), 2, 2);
  p.restore();
}

// The shape drawn is a drop of liquid, symmetrical about the box's centre line.
void Bucket(QPainter& p, QRectF box, QColor ink) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  const QPointF c = box.center();
  const qreal h = box.height() / 2;
  QPainterPath drop;
  drop.moveTo(c + QPointF(0, -h));
  drop.cubicTo(c + QPointF(h * 0.2, -h * 0.4), c + QPointF(h * 0.8, 0), c + QPointF(h * 0.8, h * 0.35));
  // The half circle is centred at 0.35h with radius 0.8h, so at angle 0 it starts exactly where
  // the first curve ended, and it sweeps through the bottom to the mirrored point. Other numbers
  // would add a straight joining line.
  drop.arcTo(QRectF(c.x() - h * 0.8, c.y() - h * 0.45, h * 1.6, h * 1.6), 0, -180);
  drop.cubicTo(c + QPointF(-h * 0.8, 0), c + QPointF(-h * 0.2, -h * 0.4), c + QPointF(0, -h));
  p.drawPath(drop);
  p.restore();
}

}  // namespace

// The white fill remains visible in the corners outside the window's rounded outline. Sprites are
// not drawn here.
QImage PaintBackground(const WindowLayout& window, const Scene& scene) {
  QImage image = NewPicture(window.size, Qt::white);
  QPainter p(&image);
  PaintWindow(p, window, scene);
  return image;
}

QImage PaintStatePicture(const WindowLayout& window, const Scene& scene) {
  // The canvas is 100 pixels larger each way, which leaves room for sprites and faces placed past
  // the window's right or lower edge.
  QImage image = NewPicture(window.size + QSize(100, 100), kWindowBottom);
  QPainter p(&image);
  // Window coordinates land one pixel up and left in this picture, so the window's first row and
  // column fall outside it.
  p.translate(-1, -1);
  PaintWindow(p, window, scene);
  for (const Sprite& sprite : window.sprites) DrawArrowSprite(p, sprite);
  // An image can have only one active painter, so this one must end before DrawAwayFaces opens its
  // own.
  p.end();
  DrawAwayFaces(image, window, scene);
  return image;
}

QImage PaintMask(const WindowLayout& window) {
  QImage image = NewPicture(window.size, Qt::white);
  QPainter p(&image);
  // Without antialiasing each pixel is either pure black, inside the window, or pure white. The
  // outline is the one DrawSurface fills, so mask and picture agree.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillPath(WindowOutline(window.size), Qt::black);
  return image;
}

// The name up to its first dot selects the drawing. Exact names and prefixes are tested before the
// "up" and "down" endings are cut off, so a new name must be placed with that order in mind.
QImage PaintLightingPicture(const QString& fileName, const WindowLayout& main) {
  const QString stem = fileName.section('.', 0, 0);
  bool numeric = false;
  const int number = stem.toInt(&numeric);
  if (numeric) {
    // 0..4 brightness, 5..9 speed, 10..25 further positions never shown.
    return Slider(ControlSize(main, number < 5 ? "CONTROL_LightSlider" : "CONTROL_SpeedSlider"), number % 5);
  }
  // Names count from 1 and frames from 0, so "jdt4" is frame 3.
  if (stem.startsWith("jdt")) return Spinner(ControlSize(main, "CONTROL_JDTStatic"), stem.mid(3).toInt() - 1);
  if (stem == "dengup" || stem == "dengdown") return Switch(ControlSize(main, "CONTROL_DengStaPic"), stem == "dengdown");
  if (stem == "sjsup" || stem == "sjsdown") return CheckBox(ControlSize(main, "CONTROL_HXsjsStaPic"), stem == "sjsdown");
  if (stem.startsWith("Color")) {
    const QColor colours[] = {Qt::red, QColor(255, 128, 0), Qt::yellow, Qt::green,
                              Qt::cyan, Qt::blue, QColor(160, 0, 255), Qt::white};
    // "Color1" is red and "Color8" white; numbers beyond either end are clamped to the nearest
    // colour. The size is fixed here rather than read from the layout.
    return ColourChip(QSize(20, 20), colours[std::clamp(stem.mid(5).toInt() - 1, 0, 7)], false);
  }
  struct Chip {
    const char* stem;
    QColor colour;
  };
  for (const Chip& chip : {Chip{"hong", QColor(255, 40, 40)}, Chip{"huang", QColor(255, 210, 0)},
                           Chip{"lv", QColor(40, 220, 80)}, Chip{"lan", QColor(40, 110, 255)}}) {
    // The "ok" ending marks the selected version. No plain stem in the table ends that way, so
    // testing the ending is enough. The four chips share the size of one control.
    if (stem == chip.stem || stem == QString(chip.stem) + "ok") {
      return ColourChip(ControlSize(main, "CONTROL_HONGPIC"), chip.colour, stem.endsWith("ok"));
    }
  }
  const bool selected = stem.endsWith("down");
  // This lookup comes before the base name is tested, so a layout without this control throws here
  // even for the user pictures or an unknown name.
  const QSize direction = ControlSize(main, "CONTROL_BLFXLStaPic");
  // Only one ending is removed: "updown" is the selected up arrow and "downup" the unselected down
  // arrow. "left" also works without an ending, but a bare "up" or "down" is cut to nothing and
  // ends at the throw below.
  const QString base = selected ? stem.chopped(4) : (stem.endsWith("up") ? stem.chopped(2) : stem);
  if (base == "left" || base == "right" || base == "up" || base == "down") {
    // Up is -90 and down 90 because the painter's y axis points down, which makes positive angles
    // turn clockwise.
    const qreal angle = base == "left" ? 180 : base == "right" ? 0 : base == "up" ? -90 : 90;
    return Choice(direction, selected, [&](QPainter& p, QRectF box, QColor ink) {
      Arrows(p, box, ink, angle, false, false);
    });
  }
  if (base == "kuosan" || base == "julong") {
    return Choice(direction, selected, [&](QPainter& p, QRectF box, QColor ink) {
      Arrows(p, box, ink, 0, base == "kuosan", true);
    });
  }
  if (base == "user1" || base == "user2") {
    return Choice(ControlSize(main, "CONTROL_USERgjStaPic1"), selected, base == "user1" ? Brush : Bucket);
  }
  // Failing loudly means a picture name without a drawing stops the run instead of yielding a
  // blank image.
  throw std::runtime_error("no drawing for " + fileName.toStdString());
}

namespace {

// The keyboard glyph of every icon, drawn in a 64 by 64 box. Below 32 pixels
// the keys are fewer and larger, so that they stay apart when scaled down.
void DrawKeyboardGlyph(QPainter& p, QColor ink, bool fewKeys) {
  // The body's centre is (32, 33), not the middle of the 64 by 64 box. The two icon functions move
  // the glyph by exactly that before scaling it.
  const QRectF body(4, 16, 56, 34);
  RoundRect(p, body, 7, QColor("#15171c"), ink, fewKeys ? 4 : 3);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  if (fewKeys) {
    for (int col = 0; col < 4; ++col) p.drawRoundedRect(QRectF(11 + col * 11.5, 22, 8, 8), 1.5, 1.5);
    p.drawRoundedRect(QRectF(16, 36, 32, 8), 2, 2);
    return;
  }
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 6; ++col) p.drawRoundedRect(QRectF(10 + col * 8, 22 + row * 8, 5, 5), 1, 1);
  }
  p.drawRoundedRect(QRectF(18, 39, 28, 5), 1.5, 1.5);
}

// A 64 by 64 drawing on a painter of `size` pixels (the SVG's too).
void ScaleTo(QPainter& p, int size) {
  p.setRenderHint(QPainter::Antialiasing);
  // The scale is added to the painter's transform and not undone, so the icon functions return
  // with it still in place. Callers need a fresh painter or must save and restore around them.
  p.scale(size / 64.0, size / 64.0);
}

}  // namespace

QImage PaintTrayIcon(int iconId) {
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Id 128 gets the grey keyboard, and other ids, 142 included, the accent one.
  const QColor ink = iconId == 128 ? QColor("#8d96a5") : kAccent;
  DrawKeyboardGlyph(p, ink, false);
  if (iconId == 142) {
    p.setBrush(QColor("#ff9f1c"));
    p.setPen(QPen(QColor("#15171c"), 3));
    // The dark ring separates the dot from the keyboard beneath it. With half the pen the dot
    // reaches 52 + 10 + 1.5 = 63.5, just inside the image.
    p.drawEllipse(QPointF(52, 14), 10, 10);
  }
  return image;
}

void DrawApplicationIcon(QPainter& p, int size) {
  ScaleTo(p, size);
  // A dark round tile behind the keyboard, so that the icon reads on light
  // and dark desktops alike.
  RoundRect(p, QRectF(1, 1, 62, 62), 13, Vertical(QRectF(1, 1, 62, 62), QColor("#262a33"), QColor("#0d0f13")),
            QColor("#3a3f4a"), 1.5);
  p.save();
  // Transforms apply to the drawing in reverse order: the glyph's centre goes to the origin, the
  // glyph is scaled there, then moved to the tile's middle. Another order would shift it off
  // centre.
  p.translate(32, 32);
  p.scale(0.86, 0.86);
  p.translate(-32, -33);
  // The choice depends on the final pixel size, not on the 64 unit drawing: a 16 pixel icon gets
  // the simpler keys, a 32 pixel one the full set.
  DrawKeyboardGlyph(p, kAccent, size < 32);
  p.restore();
}

void DrawProfileFileIcon(QPainter& p, int size) {
  ScaleTo(p, size);
  // A sheet with a folded corner, the keyboard on it.
  QPainterPath sheet;
  sheet.moveTo(10, 2);
  sheet.lineTo(42, 2);
  sheet.lineTo(56, 16);
  sheet.lineTo(56, 62);
  sheet.lineTo(10, 62);
  sheet.closeSubpath();
  p.setPen(QPen(QColor("#8d96a5"), 2));
  p.setBrush(QColor("#eef1f5"));
  p.drawPath(sheet);
  QPainterPath fold;
  fold.moveTo(42, 2);
  fold.lineTo(42, 16);
  fold.lineTo(56, 16);
  fold.closeSubpath();
  p.setBrush(QColor("#c9ced6"));
  p.drawPath(fold);
  p.save();
  // The glyph is centred across the sheet, which runs from 10 to 56, and at 0.62 it spans about y
  // 33 to 55, well below the fold that ends at 16.
  p.translate(33, 44);
  p.scale(0.62, 0.62);
  p.translate(-32, -33);
  DrawKeyboardGlyph(p, kAccentPress, size < 32);
  p.restore();
}

}  // namespace tolvaren::skingen
