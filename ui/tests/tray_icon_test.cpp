// The tray icon's own rules, on the offscreen platform (which has no
// notification area; the icon object behaves the same).
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "ui/menu_resources.h"
#include "ui/tray_icon.h"

using namespace tolvaren;

namespace {
// Every call makes a separate icon with its own cacheKey, even for the same colour, so a test can
// tell which icon it got back.
QIcon Picture(QColor colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colour);
  return QIcon(pixmap);
}
}  // namespace

// Each test builds its own icon. The owner is declared first and so outlives the icon, whose
// destructor calls Remove(). Owners are never shown, so bringing them to the front does nothing
// here.
class TrayIconTest : public QObject {
  Q_OBJECT

 private slots:
  void createNeedsAnOwner() {
    CTrayIcon icon;
    QVERIFY(!icon.Create(nullptr, "tip", Picture(Qt::red), kTrayMenuId));
    QVERIFY(!icon.IsCreated());
    // A never-created icon cannot be changed.
    QVERIFY(!icon.SetTip("other"));
    QVERIFY(!icon.SetIcon(Picture(Qt::blue)));
    // The refused SetTip returned before storing its text.
    QCOMPARE(icon.Tip(), QString());
  }

  void tipIsCutTo127Characters_data() {
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("shown");
    // 200, 127 and 8 characters lie above, at and below the limit; at exactly 127 nothing may be
    // lost.
    const QString x200(200, QLatin1Char('x'));
    QTest::newRow("200 characters") << x200 << x200.left(127);
    QTest::newRow("127 characters") << x200.left(127) << x200.left(127);
    QTest::newRow("short") << QStringLiteral("Keyboard") << QStringLiteral("Keyboard");
    // A character outside the BMP at the cut is dropped whole, not halved.
    const QString pair = QString(126, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + "b";
    // The text is 126 + 2 + 1 = 129 units long. A cut at 127 would keep the first half of the
    // pair, so the cut moves back to 126.
    QTest::newRow("surrogate pair at the cut") << pair << QString(126, QLatin1Char('a'));
  }
  void tipIsCutTo127Characters() {
    QFETCH(QString, tip);
    QFETCH(QString, shown);
    QWidget owner;
    CTrayIcon icon;
    QVERIFY(icon.Create(&owner, tip, Picture(Qt::red), kTrayMenuId));
    QCOMPARE(icon.Tip(), shown);
    QVERIFY(icon.SetTip(tip + tip));
    // The table's own strings check where the cut falls; this checks that SetTip applies the same
    // cut as Create.
    QCOMPARE(icon.Tip(), CutText(tip + tip, CTrayIcon::kMaxTipLength));
  }

  void popupHasTheResourceItemsAndTheFirstIsDefault() {
    QWidget owner;
    CTrayIcon icon;
    QVERIFY(icon.Create(&owner, "tip", Picture(Qt::red), kTrayMenuId));
    QMenu* popup = icon.PreparedMenu();
    QVERIFY(popup);
    QCOMPARE(popup->actions().size(), 3);
    QCOMPARE(MenuItemCommand(popup->actions().at(0)), kCmdOpen);
    QCOMPARE(MenuItemCommand(popup->actions().at(2)), kCmdExit);
    QCOMPARE(popup->defaultAction(), popup->actions().at(0));
    // The new default is marked only when the menu is prepared again, so PreparedMenu() has to be
    // called once more. It returns the same menu object, which lets `popup` be searched for the
    // expected item.
    icon.SetDefaultCommand(kCmdExit);
    QCOMPARE(icon.PreparedMenu()->defaultAction(), FindMenuItem(*popup, kCmdExit));
  }

  void menuCallbackRunsBeforeThePopupIsShown() {
    QWidget owner;
    CTrayIcon icon;
    QVERIFY(icon.Create(&owner, "tip", Picture(Qt::red), kTrayMenuId));
    int calls = 0;
    icon.SetMenuCallback([&](QMenu& popup) {
      ++calls;
      FindMenuItem(popup, kCmdAbout)->setText("translated");
    });
    QMenu* popup = icon.PreparedMenu();
    // Create has already loaded the menu, but only preparing it runs the callback.
    QCOMPARE(calls, 1);
    QCOMPARE(FindMenuItem(*popup, kCmdAbout)->text(), QStringLiteral("translated"));
    // Qt's own showing of the context menu goes through the same preparation.
    emit popup->aboutToShow();
    // The callback runs at every showing on the same menu, so it must give a good result when
    // repeated.
    QCOMPARE(calls, 2);
  }

  void doubleClickSendsTheDefaultCommand_data() {
    QTest::addColumn<int>("defaultCommand");
    QTest::addColumn<int>("sent");
    // Command 0 is never sent itself: DefaultCommand() replaces it with the first item's command,
    // here kCmdOpen.
    QTest::newRow("0 means the first item") << 0 << kCmdOpen;
    QTest::newRow("set") << kCmdAbout << kCmdAbout;
  }
  void doubleClickSendsTheDefaultCommand() {
    QFETCH(int, defaultCommand);
    QFETCH(int, sent);
    QWidget owner;
    CTrayIcon icon;
    QVERIFY(icon.Create(&owner, "tip", Picture(Qt::red), kTrayMenuId));
    icon.SetDefaultCommand(defaultCommand);
    QSignalSpy commands(&icon, &CTrayIcon::command);
    QCOMPARE(icon.OnTrayNotification(kTrayMenuId, QSystemTrayIcon::DoubleClick), 1);
    QCOMPARE(commands.size(), 1);
    QCOMPARE(commands.at(0).at(0).toInt(), sent);
    // A single click or another icon's id does nothing.
    QCOMPARE(icon.OnTrayNotification(kTrayMenuId, QSystemTrayIcon::Trigger), 1);
    QCOMPARE(icon.OnTrayNotification(kTrayMenuId + 1, QSystemTrayIcon::DoubleClick), 0);
    QCOMPARE(commands.size(), 1);
  }

  void chosenMenuItemIsSent() {
    QWidget owner;
    CTrayIcon icon;
    QVERIFY(icon.Create(&owner, "tip", Picture(Qt::red), kTrayMenuId));
    QSignalSpy commands(&icon, &CTrayIcon::command);
    // Triggering the action makes QMenu emit triggered, which the icon passes on as command; the
    // popup need not be open.
    FindMenuItem(*icon.PreparedMenu(), kCmdExit)->trigger();
    QCOMPARE(commands.size(), 1);
    QCOMPARE(commands.at(0).at(0).toInt(), kCmdExit);
  }

  void iconWithoutMenuResourceIgnoresClicks() {
    QWidget owner;
    CTrayIcon icon;
    // 141 names no menu resource. Create still succeeds, and the icon merely has no popup.
    QVERIFY(icon.Create(&owner, "tip", Picture(Qt::red), 141));
    QSignalSpy commands(&icon, &CTrayIcon::command);
    QVERIFY(!icon.PreparedMenu());
    // The id matches here, so the 0 comes from the absent menu alone.
    QCOMPARE(icon.OnTrayNotification(141, QSystemTrayIcon::DoubleClick), 0);
    QCOMPARE(commands.size(), 0);
  }

  void hideAndShowKeepTipAndPicture() {
    QWidget owner;
    CTrayIcon icon;
    QVERIFY(icon.Create(&owner, "the tip", Picture(Qt::red), kTrayMenuId));
    // Kept in a variable because the cacheKey comparison below needs this very icon; copies of a
    // QIcon share their key.
    const QIcon present = Picture(Qt::green);
    QVERIFY(icon.SetIcon(present));
    // Hide destroys the QSystemTrayIcon and Show builds another, so tip and picture survive only
    // through the copies CTrayIcon keeps.
    icon.Hide();
    QVERIFY(icon.IsHidden());
    QVERIFY(!icon.IsShown());
    icon.Show();
    QVERIFY(!icon.IsHidden());
    QCOMPARE(icon.Tip(), QStringLiteral("the tip"));
    QCOMPARE(icon.Icon().cacheKey(), present.cacheKey());
    icon.Remove();
    QVERIFY(!icon.IsCreated());
    QVERIFY(!icon.SetTip("gone"));
  }
};

QTEST_MAIN(TrayIconTest)
#include "tray_icon_test.moc"
