// The window following the application in front, against the simulated
// keyboard: the rules dialog of menu 144 edits the rules in the settings, the
// application reported on the session bus's feed switches the keyboard's
// profile a second later (checked in the keyboard's memory), unsent changes
// hold the switch back until they are given up, and the tray says why.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <optional>

#include "app/follow_rules_dialog.h"
#include "app/foreground_follower.h"
#include "app/tests/program_fixture.h"
#include "device/device_commands.h"
#include "foreground/app_rules.h"
#include "ui/control_ids.h"

using namespace tolvaren;
using namespace tolvaren::testing;

namespace {

int ProfileWrites(const sim::SimulatedKeyboard& keyboard) {
  int writes = 0;
  for (const sim::LoggedPacket& packet : keyboard.ReceivedPackets())
    writes += packet.bytes[packet::Command] == static_cast<std::uint8_t>(DeviceCommand::WriteDeviceInfo);
  return writes;
}

bool ProfileButtonChecked(CTolvarenDlg& dialog, int id) {
  auto* button = qobject_cast<QAbstractButton*>(dialog.Control(id));
  return button && button->isChecked();
}

}  // namespace

class FollowWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { folders_.emplace(); }
  void cleanup() { folders_.reset(); }

  void rulesDialogEditsTheRulesAndTheKeyboardFollows() {
    Program program(false, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    ForegroundFollower& follower = *program.dialog->Follower();
    program.dialog->OnCommand(kCmdFollowRules);
    FollowRulesDialog* rules = program.dialog->RulesDialog();
    QVERIFY(rules);
    // Nothing tells the program the application in front here (no display, no feed yet).
    QVERIFY(!rules->NoWatcherNote().isHidden());
    QVERIFY(!rules->AddFrontButton().isEnabled());

    follower.ReportForeground(QStringLiteral("steam"));
    QVERIFY(rules->NoWatcherNote().isHidden());
    QVERIFY(rules->AddFrontButton().isEnabled());
    program.keyboard->ClearLog();
    rules->AddFrontButton().click();
    QCOMPARE(rules->Table().rowCount(), 1);
    QCOMPARE(rules->Table().item(0, 0)->text(), QStringLiteral("steam"));
    // The row's profile list is not cut by its column, sized while the table was empty.
    QVERIFY(rules->Table().columnWidth(1) >= rules->RowProfile(0)->sizeHint().width());
    // Added with the active profile: nothing to switch.
    QCOMPARE(LoadAppRules().rules, (std::vector<AppRule>{{"steam", 0}}));
    rules->RowProfile(0)->setCurrentIndex(1);
    QCOMPARE(LoadAppRules().rules, (std::vector<AppRule>{{"steam", 1}}));
    QVERIFY(QTest::qWaitFor([&] { return KeyboardActiveProfile(*program.keyboard) == 1; }, 3000));
    QVERIFY(program.Settled());
    QCOMPARE(ProfileWrites(*program.keyboard), 1);
    // The profile buttons show it as a click on them would.
    QVERIFY(ProfileButtonChecked(*program.dialog, kIdOnboardProfile2));
    QVERIFY(!ProfileButtonChecked(*program.dialog, kIdOnboardProfile1));
    QVERIFY(program.dialog->Tray().Icon().Tip().contains(QString::fromUtf8("Profile 2 — for steam")));

    // Every other application: profile 3.
    rules->OthersChoice().setCurrentIndex(3);
    QCOMPARE(LoadAppRules().defaultProfile, std::optional<int>(2));
    follower.ReportForeground(QStringLiteral("xterm"));
    QVERIFY(QTest::qWaitFor([&] { return KeyboardActiveProfile(*program.keyboard) == 2; }, 3000));
    QVERIFY(program.Settled());
    QVERIFY(program.dialog->Tray().Icon().Tip().contains(QString::fromUtf8("Profile 3 — for other applications")));

    // Unsent changes hold the switch back, without a question, until given up.
    program.dialog->Configuration().MarkChanged();
    follower.ReportForeground(QStringLiteral("steam"));
    QTest::qWait(1500);
    QCOMPARE(KeyboardActiveProfile(*program.keyboard), 2);
    QVERIFY(program.Boxes().isEmpty());
    program.dialog->Configuration().SetConfigurationChanged(false);
    QVERIFY(QTest::qWaitFor([&] { return KeyboardActiveProfile(*program.keyboard) == 1; }, 3000));
    QVERIFY(program.Settled());
    QCOMPARE(ProfileWrites(*program.keyboard), 3);

    // Removing the rule: steam now counts among the others.
    rules->Table().setCurrentCell(0, 0);
    rules->RemoveButton().click();
    QCOMPARE(LoadAppRules().rules, std::vector<AppRule>{});
    QCOMPARE(rules->Table().rowCount(), 0);
  }

  // A profile chosen with the keyboard's own key is the keyboard's active
  // one from then on: it stands while the application stays, and the next
  // application's rule is measured against it (no write skipped because the
  // window still took the rule's profile for the active one).
  void profileChosenOnTheKeyboardIsSeen() {
    Program program(false, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    QVERIFY(QTest::qWaitFor([&] { return program.keyboard->ReaderCount(sim::SimInterface::ConsumerControl) > 0; },
                            kPatienceMs));
    AppRules rules;
    rules.Add("steam", 1);
    rules.Add("fire*", 1);
    QVERIFY(SaveAppRules(rules));
    ForegroundFollower& follower = *program.dialog->Follower();
    QVERIFY(QTest::qWaitFor([&] { return follower.Rules() == rules; }, 1000));
    program.keyboard->ClearLog();
    follower.ReportForeground(QStringLiteral("steam"));
    QVERIFY(QTest::qWaitFor([&] { return KeyboardActiveProfile(*program.keyboard) == 1; }, 3000));
    QVERIFY(program.Settled());

    SetKeyboardActiveProfile(*program.keyboard, 2);
    program.keyboard->EmitConsumerEvent(sim::event::ProfileChanged);
    QVERIFY(QTest::qWaitFor([&] { return ProfileButtonChecked(*program.dialog, kIdOnboardProfile3); }, kPatienceMs));
    QVERIFY(program.Settled());
    QTest::qWait(1200);
    QCOMPARE(KeyboardActiveProfile(*program.keyboard), 2);

    follower.ReportForeground(QStringLiteral("firefox"));
    QVERIFY(QTest::qWaitFor([&] { return KeyboardActiveProfile(*program.keyboard) == 1; }, 3000));
    QVERIFY(program.Settled());
    QCOMPARE(ProfileWrites(*program.keyboard), 2);
  }

  // A change of the rules file by another program (tolvarenctl rules) is
  // taken up by the running window without a restart.
  void rulesWrittenElsewhereAreTakenUp() {
    Program program(false, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    ForegroundFollower& follower = *program.dialog->Follower();
    follower.ReportForeground(QStringLiteral("Steam"));
    QTest::qWait(1100);
    AppRules written;
    written.Add("steam", 2);
    QVERIFY(SaveAppRules(written));
    QVERIFY(QTest::qWaitFor([&] { return follower.Rules() == written; }, 1000));
    QVERIFY(QTest::qWaitFor([&] { return KeyboardActiveProfile(*program.keyboard) == 2; }, 2000));
  }

 private:
  std::optional<testing::ScopedProgramFolders> folders_;
};

QTEST_MAIN(FollowWindowTest)
#include "follow_window_test.moc"
