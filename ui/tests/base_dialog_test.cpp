// The skinned dialog base: background, window shape, missing pictures.
#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <fstream>

#include "ui/base_dialog.h"
#include "ui/control_ids.h"

using namespace tolvaren;

// Writes small pictures and ini files into a temporary folder, applies them to a CBaseDialog and
// checks its size, shape, pixels and picture lifetime. initTestCase makes the shared bg.jpg and
// round.bmp once and routes skin failures into failures_, which init empties before each test so
// that counts start at zero. A test then writes its own ini text, builds a dialog over it with the
// temporary folder as skin folder, and calls ApplySkin before looking at the result.
class BaseDialogTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QStringList failures_;

  // The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
  // before a dialog reads it. An existing file is overwritten, so data rows can reuse one name.
  QString Write(const QString& name, const std::string& text) {
    const QString path = dir_.filePath(name);
    std::ofstream(path.toStdString()) << text;
    return path;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QImage background(120, 80, QImage::Format_RGB32);
    background.fill(QColor(20, 30, 40));
    QVERIFY(background.save(dir_.filePath("bg.jpg")));
    QImage round(120, 80, QImage::Format_RGB32);
    round.fill(Qt::white);
    QPainter painter(&round);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The circle is centred near (60, 40) and spans x 20 to 99, so the corners stay white and fall
    // outside the shape.
    painter.drawEllipse(QRect(20, 0, 80, 80));
    painter.end();
    QVERIFY(round.save(dir_.filePath("round.bmp")));
    CBaseDialog::SetSkinFailureHandler([this](const QString& path) { failures_ << path; });
  }

  void init() { failures_.clear(); }

  void sizesToBackgroundAndTakesMaskShape() {
    const QString ini = Write("a.ini", "[SCREEN]\nMain=bg.jpg\nMask=round.bmp\n");
    CBaseDialog dialog(kProfileDialogId, nullptr, ini, dir_.path());
    QVERIFY(dialog.ApplySkin());
    QVERIFY(failures_.isEmpty());
    QCOMPARE(dialog.size(), QSize(120, 80));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog.Shape().contains(QPoint(60, 40)));
    QVERIFY(!dialog.Shape().contains(QPoint(2, 2)));
    QVERIFY(!dialog.Shape().contains(QPoint(117, 77)));
    QCOMPARE(dialog.grab().toImage().pixelColor(60, 40).blue(), 40);
    dialog.show();
    // show() creates the native window; before it, windowHandle() may be null.
    QCOMPARE(dialog.windowHandle()->mask(), dialog.Shape());
  }

  void withoutMaskTheBackgroundIsTheMask() {
    const QString ini = Write("b.ini", "[SCREEN]\nMain=bg.jpg\n");
    CBaseDialog dialog(kProfileDialogId, nullptr, ini, dir_.path());
    QVERIFY(dialog.ApplySkin());
    QCOMPARE(dialog.Shape().boundingRect(), QRect(0, 0, 120, 80));
  }

  void picturesOnShowAreDecodedWhenTheWindowIsShown() {
    const QString ini = Write("e.ini", "[SCREEN]\nMain=bg.jpg\nMask=round.bmp\n");
    CBaseDialog dialog(102, nullptr, ini, dir_.path());
    dialog.SetPicturesOnShow(true);
    QVERIFY(dialog.ApplySkin());
    QCOMPARE(dialog.size(), QSize(120, 80));  // from the picture's header
    // The size is known while no pixels are decoded yet, so layout can go on before the window is
    // shown.
    QVERIFY(!dialog.PicturesLoaded());
    dialog.show();
    QVERIFY(dialog.PicturesLoaded());
    QVERIFY(dialog.windowHandle()->mask().contains(QPoint(60, 40)));
    QVERIFY(!dialog.windowHandle()->mask().contains(QPoint(2, 2)));
    QCOMPARE(dialog.grab().toImage().pixelColor(60, 40).blue(), 40);
    QVERIFY(failures_.isEmpty());

    // A missing picture is still found before the window is ever shown.
    const QString broken = Write("f.ini", "[SCREEN]\nMain=bg.jpg\nMask=gone.bmp\n");
    CBaseDialog other(102, nullptr, broken, dir_.path());
    other.SetPicturesOnShow(true);
    QVERIFY(!other.ApplySkin());
    QCOMPARE(failures_.size(), 1);
  }

  void missingOrEscapingPictureIsReportedByPath_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("reported");
    QTest::newRow("missing background") << "Main=none.jpg\n" << "none.jpg";
    QTest::newRow("missing mask") << "Main=bg.jpg\nMask=gone.bmp\n" << "gone.bmp";
    // c.ini is the file this very test writes: it exists and opens, so the refusal comes from
    // decoding it.
    QTest::newRow("not a picture") << "Main=c.ini\n" << "c.ini";
    QTest::newRow("outside the skin folder") << "Main=../bg.jpg\n" << "../bg.jpg";
    QTest::newRow("no background named") << "" << "";
  }

  void missingOrEscapingPictureIsReportedByPath() {
    QFETCH(QString, screen);
    QFETCH(QString, reported);
    const QString ini = Write("c.ini", "[SCREEN]\n" + screen.toStdString());
    CBaseDialog dialog(kCompositeDialogId, nullptr, ini, dir_.path());
    QVERIFY(!dialog.ApplySkin());
    QCOMPARE(failures_.size(), 1);
    QVERIFY2(failures_.first().endsWith(reported), qPrintable(failures_.first()));
    // This holds for the missing mask row too, where bg.jpg itself is good: a failed skin keeps no
    // half of its pictures.
    QVERIFY(dialog.Background().isNull());
  }

  void closingReleasesThePictures() {
    const QString ini = Write("d.ini", "[SCREEN]\nMain=bg.jpg\n");
    CBaseDialog dialog(kProfileDialogId, nullptr, ini, dir_.path());
    QVERIFY(dialog.ApplySkin());
    QVERIFY(!dialog.Background().isNull());
    // The dialog was never shown, so reject() alone has to drop the background.
    dialog.reject();
    QVERIFY(dialog.Background().isNull());
    QVERIFY(dialog.ApplySkin());  // opened again, loaded again
    QVERIFY(!dialog.Background().isNull());
  }
};

QTEST_MAIN(BaseDialogTest)
#include "base_dialog_test.moc"
