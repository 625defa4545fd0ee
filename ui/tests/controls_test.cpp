// Pixel and input rules of the skinned controls, on the offscreen platform.
#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>

#include "ui/bitmap_slider.h"
#include "ui/control_id.h"
#include "ui/control_ids.h"
#include "ui/mask_region.h"
#include "ui/png_button.h"
#include "ui/skin_color_btn.h"
#include "ui/state_images.h"

using namespace tolvaren;

namespace {

// A picture whose pixel at (x, y) is rgb(x, y, tag): every pixel tells where
// it came from and which picture it belongs to.
QImage CoordinatePicture(int width, int height, int tag) {
  // Red and green wrap at 256, so in wider or taller pictures pixels 256 apart look alike; the
  // expected values below stay under that.
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, tag));
  }
  return image;
}

// Uniform colour makes the cut offset irrelevant: tests that use this look only at which picture
// was drawn and how it was blended.
QImage Solid(QColor colour) {
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

// What the button itself draws, over a known backdrop.
QImage Render(QWidget& widget) {
  // DrawChildren without DrawWindowBackground keeps the widget's background out of the result.
  // Whatever the widget leaves unpainted therefore keeps alpha 0, and tests read that as "nothing
  // drawn here".
  QImage out(widget.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  widget.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
  return out;
}

// Delivers the event synchronously to the widget, which need not be shown. The held buttons differ
// by type: on release the left button caused the event but is no longer down.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at) {
  QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// `delta` is the vertical angle in eighths of a degree, so 120 is one notch of an ordinary wheel.
// The pixel delta stays null, as with a wheel that reports only steps.
void SendWheel(QWidget* target, int delta) {
  QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
}

}  // namespace

// Qt Test runs each private slot as a test of its own. The slot ending in `_data` is not a test:
// it supplies the rows for the slot of the same name without that ending.
class ControlsTest : public QObject {
  Q_OBJECT

 private slots:
  // Face offsets count from one: offset (100, 50) starts at picture pixel (99, 49). The far corner
  // of the 20 by 10 button then shows (99 + 19, 49 + 9) = (118, 58). All five states get the same
  // picture, so the state cannot affect the result.
  void buttonFaceIsCutOnePixelUpLeftOfItsOffset() {
    QWidget window;
    window.resize(300, 200);
    const QImage picture = CoordinatePicture(400, 300, 7);
    CPngButton button(&window);
    button.setGeometry(100, 50, 20, 10);
    button.SetFaceImages(100, 50, &picture, &picture, &picture, &picture, &picture, false);
    const QImage face = Render(button);
    QCOMPARE(face.pixel(0, 0), qRgb(99, 49, 7));
    QCOMPARE(face.pixel(19, 9), qRgb(118, 58, 7));
  }

  // Read together, the rows fix the order of precedence: disabled, then the toggle pictures,
  // pressed, hover, extra, and normal last. Each row switches on weaker states along with the
  // expected one, so a changed order makes a row fail. Column names and types must match the
  // QFETCH lines of the test that reads them.
  void buttonPicksThePictureOfItsState_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("extra");
    QTest::addColumn<QString>("expected");
    QTest::newRow("normal") << true << false << 0 << false << false << false << "normal";
    QTest::newRow("hover") << true << false << 0 << false << true << false << "hover";
    QTest::newRow("pressed beats hover") << true << false << 0 << true << true << true << "pressed";
    QTest::newRow("hover beats extra") << true << false << 0 << false << true << true << "hover";
    QTest::newRow("extra") << true << false << 0 << false << false << true << "extra";
    QTest::newRow("disabled beats all") << false << true << 1 << true << true << true << "disabled";
    QTest::newRow("toggle on beats pressed") << true << true << 1 << true << true << false << "on";
    QTest::newRow("toggle off beats hover") << true << true << 0 << false << true << true << "off";
  }

  void buttonPicksThePictureOfItsState() {
    QFETCH(bool, enabled);
    QFETCH(bool, toggle);
    QFETCH(int, choice);
    QFETCH(bool, down);
    QFETCH(bool, hover);
    QFETCH(bool, extra);
    QFETCH(QString, expected);
    // The red values lie ten apart, so a failed comparison tells which picture was drawn instead.
    // The map is declared before the button and therefore outlives it, and its elements keep their
    // addresses.
    const std::map<QString, QImage> pictures = {
        {"normal", Solid(QColor(10, 0, 0))},   {"hover", Solid(QColor(20, 0, 0))},
        {"pressed", Solid(QColor(30, 0, 0))},  {"disabled", Solid(QColor(40, 0, 0))},
        {"extra", Solid(QColor(50, 0, 0))},    {"off", Solid(QColor(60, 0, 0))},
        {"on", Solid(QColor(70, 0, 0))}};
    CPngButton button;
    button.resize(16, 16);
    button.SetFaceImages(5, 5, &pictures.at("normal"), &pictures.at("hover"), &pictures.at("pressed"),
                         &pictures.at("disabled"), &pictures.at("extra"), false);
    button.SetToggleImages(&pictures.at("off"), &pictures.at("on"), toggle, choice, false);
    button.SetExtraState(extra, false);
    button.setEnabled(enabled);
    // Must follow setEnabled: QAbstractButton drops its down state when it is disabled, and the
    // "disabled beats all" row would then no longer have a pressed button to beat. Setting the
    // state directly also emits no click.
    button.setDown(down);
    // No real pointer is over the button, so hover has to come from an enter event sent by hand.
    if (hover) {
      QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
      QApplication::sendEvent(&button, &enter);
    }
    QCOMPARE(Render(button).pixel(8, 8), pictures.at(expected).pixel(0, 0));
  }

  void paintCallbackTellsWhetherTheNormalFaceWasDrawn() {
    const QImage picture = Solid(Qt::gray);
    CPngButton button;
    button.resize(10, 10);
    button.SetFaceImages(1, 1, &picture, &picture, &picture, &picture, &picture, false);
    std::vector<bool> reports;
    // The callback runs while the button paints. Comparing the whole list at the end checks the
    // count as well as the values: one report for each of the two renders, true for the normal
    // face and false for the extra one.
    button.SetPaintCallback([&](CPngButton* source, bool normal) {
      QCOMPARE(source, &button);
      reports.push_back(normal);
    });
    Render(button);
    button.SetExtraState(true, false);
    Render(button);
    QCOMPARE(reports, (std::vector<bool>{true, false}));
  }

  // Frame mode overrides both face and tint, which are set here only to show that neither appears.
  // The level 150 is limited to 100. The probes cover the corners and edges, including (1, 1), so
  // the frame is at least two pixels thick at that corner. Pressing the button changes nothing.
  void frameModeDrawsOnlyTheFrame() {
    const QImage picture = Solid(QColor(200, 0, 0));
    CPngButton button;
    button.resize(20, 12);
    button.SetFaceImages(1, 1, &picture, &picture, &picture, &picture, &picture, false);
    button.SetTint(Qt::green);
    button.SetFrameMode(QColor(0, 0, 255), 150, true);
    QCOMPARE(button.FrameLevel(), 100);
    for (bool pressed : {false, true}) {
      button.setDown(pressed);
      const QImage out = Render(button);
      for (QPoint edge : {QPoint(0, 0), QPoint(1, 1), QPoint(19, 11), QPoint(10, 0), QPoint(0, 6)}) {
        QCOMPARE(out.pixel(edge), qRgb(0, 0, 255));
      }
      QCOMPARE(qAlpha(out.pixel(10, 6)), 0);  // nothing inside the frame
    }
  }

  // Half of red 200 over half of blue 200 gives about 100 of each; one unit of slack allows for
  // rounding in the blend. Clearing the tint must bring back the exact face colour.
  void tintLaysTheColourOverTheFaceAtHalfStrength() {
    const QImage picture = Solid(QColor(0, 0, 200));
    CPngButton button;
    button.resize(8, 8);
    button.SetFaceImages(1, 1, &picture, &picture, &picture, &picture, &picture, false);
    button.SetTint(QColor(200, 0, 0));
    const QRgb tinted = Render(button).pixel(4, 4);
    QVERIFY(qAbs(qRed(tinted) - 100) <= 1);
    QVERIFY(qAbs(qBlue(tinted) - 100) <= 1);
    button.ClearTint();
    QCOMPARE(Render(button).pixel(4, 4), qRgb(0, 0, 200));
  }

  // A button covered by its opaque faces does not have the window painted
  // beneath it; when a face then leaves part of it bare, the window shows
  // there again, not what the button drew before.
  void theWindowShowsWhereTheFaceLeavesTheButtonBare() {
    QImage face(20, 20, QImage::Format_RGB32);
    face.fill(QColor(0, 0, 200));
    QWidget window;
    window.resize(40, 40);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0, 180, 0));
    window.setPalette(palette);
    CPngButton button(&window);
    button.setGeometry(5, 5, 16, 16);
    // Offset 1 cuts from picture pixel 0, so the 20 by 20 face covers all of the 16 by 16 button.
    button.SetFaceImages(1, 1, &face, &face, &face, &face, &face, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Grabs the window from the screen rather than calling render, because the test is about what
    // remains on the real surface between paints. Pending events run first so that queued repaints
    // are included.
    const auto shown = [&window] {
      QCoreApplication::processEvents();
      return window.screen()->grabWindow(window.winId()).toImage();
    };
    QCOMPARE(shown().pixel(19, 19), qRgb(0, 0, 200));
    // The cut now starts at picture pixel 9, leaving 20 - 9 = 11 columns and rows. The button at
    // (5, 5) is covered up to window pixel 15: (19, 19) becomes bare while (6, 6) stays covered.
    // The check retries because the repaint may arrive later.
    button.SetFaceImages(10, 10, &face, &face, &face, &face, &face, true);
    QTRY_COMPARE(shown().pixel(19, 19), qRgb(0, 180, 0));
    QCOMPARE(shown().pixel(6, 6), qRgb(0, 0, 200));
  }

  // Qt sends a double-click event in place of the second press, so the button has to treat it as a
  // press for the second release to count as a click. The id given to the constructor is read back
  // through ControlId.
  void doubleClickGivesTwoClicks() {
    CPngButton button(nullptr, 1022);
    button.resize(30, 20);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    SendMouse(&button, QEvent::MouseButtonPress, {5, 5});
    SendMouse(&button, QEvent::MouseButtonRelease, {5, 5});
    SendMouse(&button, QEvent::MouseButtonDblClick, {5, 5});
    SendMouse(&button, QEvent::MouseButtonRelease, {5, 5});
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(ControlId(&button), 1022);
  }

  // A one-line caption fits while it is no wider than the button less its
  // margins; a caption that wraps, or none shown, never counts as cut.
  void captionFitsItsBoxLessTheMargins() {
    CPngButton button;
    button.resize(100, 20);
    button.setText(QStringLiteral("Apply"));
    button.SetTextStyle(true, 9, QStringLiteral("DejaVu Sans"), Qt::black, Qt::black, Qt::black, Qt::gray,
                        Qt::black, kTextCentered);
    QVERIFY(button.CaptionFits());
    button.setText(QString(40, QLatin1Char('W')));
    QVERIFY(!button.CaptionFits());
    button.SetTextStyle(true, 9, QStringLiteral("DejaVu Sans"), Qt::black, Qt::black, Qt::black, Qt::gray,
                        Qt::black, kTextCenter | kTextWordBreak);
    QVERIFY(button.CaptionFits());
    button.SetTextStyle(false, 9, QStringLiteral("DejaVu Sans"), Qt::black, Qt::black, Qt::black, Qt::gray,
                        Qt::black, kTextCentered);
    QVERIFY(button.CaptionFits());

    // The caption and style that fitted at the start, so only the margin can change the answer.
    button.setText(QStringLiteral("Apply"));
    button.SetTextStyle(true, 9, QStringLiteral("DejaVu Sans"), Qt::black, Qt::black, Qt::black, Qt::gray,
                        Qt::black, kTextCentered);
    button.SetTextMargins(0, -90, 0, 0);  // ten pixels left for the text
    QVERIFY(!button.CaptionFits());
  }

  void tooltipNeedsText() {
    CPngButton button;
    button.SetTooltip(QString(), true);
    QVERIFY(!button.TooltipActive());
    // The text is stored even though the tooltip is set inactive, which lets the later enter event
    // activate it. With an empty text, the active flag alone has no effect.
    button.SetTooltip("Close", false);
    QCOMPARE(button.TooltipText(), QString("Close"));
    QVERIFY(!button.TooltipActive());
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&button, &enter);
    QVERIFY(button.TooltipActive());  // hovering activates it again
  }

  void roundMaskGivesRoundShape() {
    QImage mask(101, 101, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPoint(50, 50), 40, 40);
    painter.end();
    // White is the colour left out of the region, with no tolerance. The circle of radius 40
    // around (50, 50) spans about 10 to 90, and the bounds below allow a pixel or so for how its
    // edge is drawn. Point (15, 15) lies about 49 from the centre, so it tells a circle from a
    // filled box.
    const QRegion region = MaskToRegion(mask, 0xFFFFFF, 0);
    QVERIFY(region.contains(QPoint(50, 50)));
    QVERIFY(region.contains(QPoint(50, 12)));
    QVERIFY(!region.contains(QPoint(15, 15)));  // outside the circle, inside its box
    QVERIFY(!region.contains(QPoint(0, 0)));
    QVERIFY(QRect(9, 9, 83, 83).contains(region.boundingRect()));
    QVERIFY(region.boundingRect().width() >= 79);
  }

  void maskWithManyRunsKeepsItsWholeShape() {
    // Every other pixel opaque: 150 runs a row, 4500 runs in all.
    QImage mask(300, 30, QImage::Format_RGB32);
    mask.fill(Qt::white);
    for (int y = 0; y < mask.height(); ++y) {
      // The starting column alternates from row to row, so no run lines up with one in the next
      // row and neighbouring rows cannot be merged into taller rectangles.
      for (int x = (y % 2); x < mask.width(); x += 2) mask.setPixel(x, y, qRgb(10, 10, 10));
    }
    const QRegion region = MaskToRegion(mask, 0xFFFFFF, 0);
    for (int y = 0; y < mask.height(); ++y) {
      for (int x = 0; x < mask.width(); ++x) {
        QCOMPARE(region.contains(QPoint(x, y)), mask.pixel(x, y) != qRgb(255, 255, 255));
      }
    }
  }

  void maskToleranceAndEmptyMask() {
    QImage mask(4, 1, QImage::Format_RGB32);
    mask.setPixel(0, 0, qRgb(250, 250, 250));
    mask.setPixel(1, 0, qRgb(245, 250, 250));
    mask.setPixel(2, 0, qRgb(255, 255, 255));
    mask.setPixel(3, 0, qRgb(0, 0, 0));
    // Tolerance reaches upward from the given colour, here 248 to 258 in each channel. Both 250
    // and 255 fall inside and are left out. Red 245 is only three away but below the range, so
    // that pixel stays in the region, as black does.
    const QRegion loose = MaskToRegion(mask, qRgb(248, 248, 248), 10);
    QCOMPARE(loose, QRegion(QRect(1, 0, 1, 1)) + QRegion(QRect(3, 0, 1, 1)));
    QImage white(10, 10, QImage::Format_RGB32);
    white.fill(Qt::white);
    QVERIFY(MaskToRegion(white, 0xFFFFFF, 0).isEmpty());
  }

  // A state picture is drawn as decoded, premultiplied when it has alpha;
  // a broken file gives nothing.
  void statePicturesTakeTheirDrawnForm() {
    QTemporaryDir dir;
    QImage gradient(64, 48, QImage::Format_ARGB32);
    // All channels stay within a byte: at most 252, 235 and 110, with alpha from 40 to 228. No
    // pixel is fully opaque, so premultiplying really changes the PNG's stored values.
    for (int y = 0; y < gradient.height(); ++y)
      for (int x = 0; x < gradient.width(); ++x) gradient.setPixel(x, y, qRgba(x * 4, y * 5, x + y, 40 + y * 4));
    const struct {
      const char* file;
      QImage::Format savedAs;
      QImage::Format drawnAs;
    } cases[] = {
        {"state.jpg", QImage::Format_RGB32, QImage::Format_RGB32},
        {"state.png", QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied},
    };
    for (const auto& c : cases) {
      const QString path = dir.filePath(QString::fromLatin1(c.file));
      QVERIFY(gradient.convertToFormat(c.savedAs).save(path));
      const QImage state = LoadStateImage(path);
      QCOMPARE(state.format(), c.drawnAs);
      // Compared with the file read back, not with the gradient, since JPEG compression already
      // altered the pixels on saving.
      QVERIFY2(state == QImage(path).convertToFormat(c.drawnAs), c.file);
    }
    QFile broken(dir.filePath("broken.jpg"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("\xff\xd8\xff\xe0 not a picture");
    // Closing writes out what QFile still buffers before the loader opens the file by name.
    broken.close();
    QVERIFY(LoadStateImage(broken.fileName()).isNull());
  }

  void stateImageIsThePictureAsDecoded() {
    QTemporaryDir dir;
    QImage file(30, 20, QImage::Format_RGB32);
    file.fill(QColor(1, 2, 3));
    const QString path = dir.filePath("state.bmp");
    QVERIFY(file.save(path));
    const QImage state = LoadStateImage(path);
    QCOMPARE(state.size(), QSize(30, 20));
    QCOMPARE(state.format(), QImage::Format_RGB32);  // drawn as decoded, no copy in another form
    QCOMPARE(state.pixel(29, 19), qRgb(1, 2, 3));
    QVERIFY(LoadStateImage(dir.filePath("none.jpg")).isNull());

    // A face partly beyond the picture's edge draws the part inside and
    // leaves the rest see-through.
    CPngButton button;
    button.resize(10, 10);
    // Offset (26, 16) starts at picture pixel (25, 15), which leaves 5 columns and 5 rows of the
    // 30 by 20 picture. Button pixel (4, 4) is the last one covered; (5, 5) and (9, 0) lie beyond
    // the edge and keep the target's transparent fill.
    button.SetFaceImages(26, 16, &state, &state, &state, &state, &state, false);
    QImage target(10, 10, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    button.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(target.pixel(0, 0), qRgb(1, 2, 3));
    QCOMPARE(target.pixel(4, 4), qRgb(1, 2, 3));
    QCOMPARE(qAlpha(target.pixel(5, 5)), 0);
    QCOMPARE(qAlpha(target.pixel(9, 0)), 0);
  }

  void sliderClickKeysAndWheel() {
    CBitmapSlider slider(nullptr, kIdBrightnessSlider);
    slider.resize(200, 20);
    slider.SetRange(0, 100);
    slider.SetPageSize(10);
    QSignalSpy reports(&slider, &CBitmapSlider::SliderPos);

    // The expected positions here agree with (x + 10) * range / width: (90 + 10) * 100 / 200 = 50,
    // and the later click at 10 gives 20 * 100 / 200 = 10.
    SendMouse(&slider, QEvent::MouseButtonPress, {90, 5});
    QCOMPARE(slider.Pos(), 50);
    QVERIFY(reports.isEmpty());  // delivered after the input is handled
    QTRY_COMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0), (QVariantList{kIdBrightnessSlider, 50}));
    SendMouse(&slider, QEvent::MouseButtonRelease, {90, 5});

    QTest::keyClick(&slider, Qt::Key_Home);
    QCOMPARE(slider.Pos(), 0);
    // A page of 10 from 95 would reach 105, so this checks that the position stops at the end of
    // the range.
    slider.SetPos(95);
    QTest::keyClick(&slider, Qt::Key_PageDown);
    QCOMPARE(slider.Pos(), 100);
    QTest::keyClick(&slider, Qt::Key_Left);
    QCOMPARE(slider.Pos(), 99);
    QTest::keyClick(&slider, Qt::Key_End);
    QCOMPARE(slider.Pos(), 100);

    SendMouse(&slider, QEvent::MouseButtonPress, {10, 5});  // shows the focus frame
    SendMouse(&slider, QEvent::MouseButtonRelease, {10, 5});
    QCOMPARE(slider.Pos(), 10);
    // Reports arrive through the event loop, so those from the keys and the click are drained
    // before the spy is cleared. Otherwise they would turn up later and spoil the count of three.
    QCoreApplication::processEvents();
    reports.clear();
    // One notch moves one position, and turning toward the user raises it: 10 to 11, then back
    // through 10 to 9. Each notch gives its own report, even when several come before the event
    // loop runs.
    SendWheel(&slider, -120);  // toward the user
    QCOMPARE(slider.Pos(), 11);
    SendWheel(&slider, 120);
    SendWheel(&slider, 120);
    QCOMPARE(slider.Pos(), 9);
    QTRY_COMPARE(reports.count(), 3);
    QCOMPARE(reports.last(), (QVariantList{kIdBrightnessSlider, 9}));
  }

  void sliderPixelRules() {
    CBitmapSlider slider;
    slider.resize(160, 22);
    slider.SetRange(0, 4);
    QCOMPARE(slider.PixelOfPos(1), 40);
    // Each position is 160 / 4 = 40 pixels wide, but the switch from 0 to 1 comes at pixel 30, ten
    // before the mark that PixelOfPos gives. The two functions are therefore not exact inverses.
    QCOMPARE(slider.PosOfPixel({29, 0}), 0);
    QCOMPARE(slider.PosOfPixel({30, 0}), 1);
    // A vertical slider measures by height: 100 pixels for four positions, so position 4 lies at
    // pixel 100.
    slider.SetVertical(true);
    slider.resize(22, 100);
    QCOMPARE(slider.PosOfPixel({0, 50}), 2);
    QCOMPARE(slider.PixelOfPos(4), 100);
  }

  void sliderIgnoresInputWhileDisabledAndWheelWithoutFocusFrame() {
    CBitmapSlider slider;
    slider.resize(200, 20);
    slider.SetRange(0, 100);
    slider.SetPos(40);
    // No click has shown the focus frame yet, and SetPos does not bring it up, so the wheel is
    // ignored although the slider is enabled.
    SendWheel(&slider, -120);
    QCOMPARE(slider.Pos(), 40);
    slider.SetEnable(false);
    // On an enabled slider this press would move the position to about 80 and Home would move it
    // to 0, so an unchanged 40 shows that both were ignored.
    SendMouse(&slider, QEvent::MouseButtonPress, {150, 5});
    QTest::keyClick(&slider, Qt::Key_Home);
    QCOMPARE(slider.Pos(), 40);
  }

  void colourButtonDrawsSwatchAndDropPart() {
    CSkinColorBtn button(nullptr, kIdColourBButton);
    button.resize(60, 20);
    button.SetColor(QColor(255, 0, 0));
    QImage out = Render(button);
    QCOMPARE(out.pixel(10, 10), qRgb(255, 0, 0));
    QCOMPARE(out.pixel(50, 3), qRgb(148, 146, 139));
    // The coordinates in the note count from one, as face offsets do: 61 - 8 = 53 and 11 become
    // pixel (52, 10).
    QCOMPARE(out.pixel(52, 10), qRgb(0, 0, 0));  // the arrow: (right-8, m) with right 61, m 11
    // An invalid colour makes the swatch show the automatic colour, which can be set afterwards.
    button.SetColor(QColor());  // automatic
    button.SetAutomaticColor(QColor(0, 255, 0));
    QCOMPARE(Render(button).pixel(10, 10), qRgb(0, 255, 0));
    // A disabled button leaves the swatch unpainted, so the pixel keeps the transparent fill from
    // Render.
    button.setEnabled(false);
    QCOMPARE(qAlpha(Render(button).pixel(10, 10)), 0);
  }
};

// Supplies main with the application object the widgets need. The moc output is included after the
// class because a Q_OBJECT class defined in a source file must be complete before its generated
// code.
QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
