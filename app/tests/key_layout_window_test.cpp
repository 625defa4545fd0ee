// The main window and the key editor in the user's keyboard layout, against
// the simulated keyboard: the key picture's legends, texts and tooltips and
// the editor's key field follow the layout, while the codes the keyboard
// stores do not; and D1..D6 take the place of F1..F4 when flipped.
//
// TOLVAREN_TEST_SCREENSHOTS=DIR keeps pictures of the windows in DIR.
#include <QAbstractButton>
#include <QFile>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/composite_editor.h"
#include "app/tests/modal_driving.h"
#include "app/tests/program_fixture.h"
#include "app/tolvaren_dlg.h"
#include "config/key_map_page.h"
#include "editor/composite_dialog.h"
#include "files/paths.h"
#include "files/settings.h"
#include "keys/key_buttons.h"
#include "ui/control_ids.h"
#include "ui/key_labels.h"
#include "ui/png_button.h"

namespace tolvaren {
using namespace testing;

namespace {

// Keys by their US legends: key code and evdev code (X11 and Wayland add 8).
struct UsKey {
  KeyCode code;
  quint32 evdev;
};
constexpr UsKey kQ{0x10, 16}, kW{0x11, 17}, kY{0x15, 21}, kA{0x1E, 30}, kZ{0x2C, 44};
constexpr int kProfile = 0;

CPngButton* KeyButtonIn(Program& program, KeyCode code) {
  return qobject_cast<CPngButton*>(program.dialog->Control(ButtonOf(code)));
}

void KeepScreenshot(QWidget& window, const QString& name) {
  const QString folder = qEnvironmentVariable("TOLVAREN_TEST_SCREENSHOTS");
  if (!folder.isEmpty()) QVERIFY(window.grab().save(folder + "/" + name));
}


// The face of a keycap inside its rounded edge (the corners show the
// window under it, which differs from row to row).
QImage CapFace(CPngButton& button) { return button.grab(button.rect().adjusted(4, 4, -4, -6)).toImage(); }

// Mean difference per colour channel of two pictures of one size; the
// skin's pictures are JPEG, so two blank caps differ by a little noise.
double Distance(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 255;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  }
  return sum / (3.0 * x.width() * x.height());
}

QString KeyField(Tolvaren_DlgComposite& editor) {
  auto* field = qobject_cast<QLineEdit*>(editor.Controls().Find(kIdKeyInput));
  return field ? field->text() : QStringLiteral("(no key field)");
}

PageEntry KeyboardEntry(sim::SimulatedKeyboard& keyboard, int position) {
  return EntryAt(testing::KeyboardPage(keyboard, kProfile), position);
}

}  // namespace

class KeyLayoutWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { folders_.emplace(); }
  void cleanup() {
    SetShownKeyboardLayout(KeyboardLayout());
    folders_.reset();
  }

  void legendsTextsAndTooltipsFollowTheLayout_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("legend");
    QTest::addColumn<int>("lookAlike");  // the key whose cap looks the same under US
    QTest::newRow("fr: Q shows A") << "fr" << int(kQ.code) << "A" << int(kA.code);
    QTest::newRow("fr: A shows Q") << "fr" << int(kA.code) << "Q" << int(kQ.code);
    QTest::newRow("fr: W shows Z") << "fr" << int(kW.code) << "Z" << int(kZ.code);
    QTest::newRow("de: Y shows Z") << "de" << int(kY.code) << "Z" << int(kZ.code);
    QTest::newRow("de: Z shows Y") << "de" << int(kZ.code) << "Y" << int(kY.code);
    QTest::newRow("us: Q shows Q") << "us" << int(kQ.code) << "Q" << int(kQ.code);
  }
  void legendsTextsAndTooltipsFollowTheLayout() {
    QFETCH(QString, layout);
    QFETCH(int, code);
    QFETCH(QString, legend);
    QFETCH(int, lookAlike);
    // The caps of the look-alike key and of the key itself as the US layout
    // draws them.
    QImage usLookAlike, usOwn;
    {
      Program us(false, true);
      QVERIFY(us.StartConnected(std::chrono::milliseconds(0)));
      CPngButton* alike = KeyButtonIn(us, static_cast<KeyCode>(lookAlike));
      CPngButton* own = KeyButtonIn(us, static_cast<KeyCode>(code));
      QVERIFY(alike && own);
      usLookAlike = CapFace(*alike);
      usOwn = CapFace(*own);
    }
    SetShownKeyboardLayout(KeyboardLayout::Named(layout.toStdString()));
    Program program(false, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    CPngButton* button = KeyButtonIn(program, static_cast<KeyCode>(code));
    QVERIFY(button);
    QCOMPARE(button->Legend(), legend);
    QCOMPARE(button->text(), legend);  // unassigned: the name alone
    QCOMPARE(button->TooltipText(), legend);
    // Drawn as the look-alike key's cap is, up to the pictures' noise, and
    // unlike its own US cap where the layout moves it.
    const QImage cap = CapFace(*button);
    QVERIFY2(Distance(cap, usLookAlike) < 1.0, qPrintable(QString::number(Distance(cap, usLookAlike))));
    if (lookAlike != code) QVERIFY2(Distance(cap, usOwn) > 4.0, qPrintable(QString::number(Distance(cap, usOwn))));
    KeepScreenshot(*program.dialog, "main-" + layout + ".png");
  }

  void theEditorNamesKeysByTheLayoutAndStoresTheirCodes() {
    SetShownKeyboardLayout(KeyboardLayout::Named("fr"));
    Program program(false, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    CompositeEditor editor(*program.dialog);
    program.dialog->SetCompositeEditor(&editor);
    CPngButton* q = KeyButtonIn(program, kQ.code);
    QVERIFY(q);
    QString afterQ, afterW;
    WhenModalOpens<Tolvaren_DlgComposite>([&](Tolvaren_DlgComposite& dialog) {
      // The key at the US Q is the French A, the one at the US W the French Z.
      PressKey(dialog, kQ.evdev);
      afterQ = KeyField(dialog);
      // The field takes one key per arming: a click on it takes the next.
      QTest::mouseClick(dialog.Controls().Find(kIdKeyInput), Qt::LeftButton);
      PressKey(dialog, kW.evdev);
      afterW = KeyField(dialog);
      KeepScreenshot(dialog, "editor-fr.png");
      QTest::mouseClick(dialog.Controls().Find(kIdOk), Qt::LeftButton);
    });
    QTest::mouseClick(q, Qt::LeftButton);
    QCOMPARE(afterQ, QStringLiteral("A"));
    QCOMPARE(afterW, QStringLiteral("Z"));
    // The picture names both keys the French way...
    QVERIFY2(q->text().startsWith("A") && q->text().contains("Z"), qPrintable(q->text()));
    QCOMPARE(q->TooltipText(), q->text());
    // ...and the keyboard gets the codes of the keys, as under any layout.
    auto* apply = qobject_cast<QAbstractButton*>(program.dialog->Control(kIdApply));
    QVERIFY(apply && apply->isEnabled());
    apply->click();
    QVERIFY(program.Settled());
    QCOMPARE(KeyboardEntry(*program.keyboard, PositionOfKeyButton(ButtonOf(kQ.code))), EntryOfKey(kW.code));
  }

  void aSkinWhosePicturesCarryLegendsKeepsThem() {
    // The program's data with a main window skin that says so.
    AppPaths paths = GetAppPaths();
    const std::filesystem::path program = folders_->Folder() / "program";
    std::filesystem::create_directories(program);
    for (const char* name : {"Skins", "Help", "Icons", "Lang0409.ini"})
      std::filesystem::copy(paths.programDir / name, program / name, std::filesystem::copy_options::recursive);
    const std::filesystem::path ini = program / "Skins" / "Main.ini";
    QFile file(QString::fromStdString(ini.string()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    QVERIFY(text.contains("[SCREEN]\n"));
    text.replace("[SCREEN]\n", "[SCREEN]\nKeyLegendsInPictures=1\n");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size());
    file.close();
    paths.programDir = program;
    SetAppPaths(paths);

    SetShownKeyboardLayout(KeyboardLayout::Named("fr"));
    Program withLegends(false, true);
    QVERIFY(withLegends.StartConnected(std::chrono::milliseconds(0)));
    CPngButton* q = KeyButtonIn(withLegends, kQ.code);
    QVERIFY(q);
    QVERIFY(q->Legend().isEmpty());
    QCOMPARE(q->text(), QStringLiteral("A"));  // the names still follow the layout
    QVERIFY(KeyButtonIn(withLegends, kA.code)->Legend().isEmpty());
  }

  void flippedTheExtraKeysStandWhereF1ToF4Do() {
    Program program(false, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    QTRY_VERIFY(program.dialog->isVisible());
    const auto key = [&](int id) { return qobject_cast<CPngButton*>(program.dialog->Control(id)); };
    QRect fKeys;
    for (int id : {1010, 1011, 1012, 1013}) fKeys |= key(id)->geometry();
    // The four keys' units: their caps and the gaps around them.
    const QRect place = fKeys.adjusted(-2, -2, 2, 2);
    const QImage before = program.dialog->grab(place).toImage();
    qobject_cast<QAbstractButton*>(program.dialog->Control(kIdFlip1))->click();
    QVERIFY(ReadFlipSetting());
    QRect extraKeys;
    for (int i = 0; i < kExtraKeyCount; ++i) {
      CPngButton* d = key(kFirstExtraKeyId + i);
      QVERIFY(d);
      QVERIFY(d->isVisible() && d->isEnabled());
      QCOMPARE(d->Legend(), QStringLiteral("D%1").arg(i + 1));
      extraKeys |= d->geometry();
    }
    QCOMPARE(extraKeys, place);  // the six fill the four's place
    for (int id : {1010, 1011, 1012, 1013}) QVERIFY(!key(id)->isVisible() && !key(id)->isEnabled());
    QVERIFY(program.dialog->grab(place).toImage() != before);
    KeepScreenshot(*program.dialog, "main-flipped.png");
    qobject_cast<QAbstractButton*>(program.dialog->Control(kIdFlip2))->click();
    QVERIFY(!ReadFlipSetting());
    for (int i = 0; i < kExtraKeyCount; ++i) QVERIFY(!key(kFirstExtraKeyId + i)->isVisible());
    QCOMPARE(program.dialog->grab(place).toImage(), before);
  }

 private:
  std::optional<testing::ScopedProgramFolders> folders_;
};

}  // namespace tolvaren

QTEST_MAIN(tolvaren::KeyLayoutWindowTest)
#include "key_layout_window_test.moc"
