// The profile and report-rate rows as assistive technology sees them: each a
// named group of radio buttons in the window's accessible tree, the one the
// keyboard holds checked; a button pressed through its accessible action
// reaches the keyboard's memory, and pressing the checked one again leaves
// it checked. Offscreen, against the simulated keyboard.
#include <QAccessible>
#include <QTest>
#include <chrono>
#include <functional>
#include <vector>

#include "app/tests/program_fixture.h"
#include "config/lighting_model.h"
#include "device/device_commands.h"
#include "files/language.h"
#include "files/text_keys.h"
#include "ui/control_ids.h"

using namespace tolvaren;
using namespace std::chrono_literals;
using tolvaren::testing::kPatienceMs;
using tolvaren::testing::Program;

namespace {

struct Row {
  const TextKey* name;
  std::vector<int> buttonIds;
  // What the keyboard's memory holds: the index of the row's chosen button.
  std::function<int(sim::SimulatedKeyboard&)> held;
};

Row RowOf(const QString& which) {
  if (which == QLatin1String("profiles"))
    return {&text::kProfileGroupName, {kIdOnboardProfile1, kIdOnboardProfile2, kIdOnboardProfile3},
            [](sim::SimulatedKeyboard& keyboard) {
              return int(keyboard.Area(sim::MemoryArea::DeviceInfo).at(device_info::ActiveProfile));
            }};
  return {&text::kReportRateGroupName, {kIdReportRate1, kIdReportRate2, kIdReportRate3, kIdReportRate4},
          [](sim::SimulatedKeyboard& keyboard) {
            return int(keyboard.Area(sim::MemoryArea::ProfileParams).at(RecordAddress(0, lighting_record::ReportRate)));
          }};
}

// The window's child named `name`, or null.
QAccessibleInterface* ChildNamed(QAccessibleInterface* window, const QString& name) {
  for (int i = 0; i < window->childCount(); ++i) {
    QAccessibleInterface* child = window->child(i);
    if (child && child->text(QAccessible::Name) == name) return child;
  }
  return nullptr;
}

// The indices of the group's checked children.
std::vector<int> Checked(QAccessibleInterface* group) {
  std::vector<int> checked;
  for (int i = 0; i < group->childCount(); ++i) {
    if (group->child(i)->state().checked) checked.push_back(i);
  }
  return checked;
}

}  // namespace

class AccessibleGroupsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { folders_.emplace(); }
  void cleanup() { folders_.reset(); }

  void rowIsAGroupOfRadioButtonsWithTheKeyboardsChoiceChecked_data() {
    QTest::addColumn<QString>("row");
    QTest::newRow("onboard profiles") << QStringLiteral("profiles");
    QTest::newRow("report rate") << QStringLiteral("rates");
  }
  void rowIsAGroupOfRadioButtonsWithTheKeyboardsChoiceChecked() {
    QFETCH(QString, row);
    const Row wanted = RowOf(row);
    Program program(false, true);
    QVERIFY(program.StartConnected(0ms));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(program.dialog.get());
    QVERIFY(window);
    const QString name = QString::fromStdString(GetText(*wanted.name, GetLanguageIndex()));
    QVERIFY(!name.isEmpty());
    QAccessibleInterface* group = ChildNamed(window, name);
    QVERIFY2(group, qPrintable(name));
    QCOMPARE(group->role(), QAccessible::Grouping);
    QCOMPARE(group->parent(), window);
    QCOMPARE(window->child(window->indexOfChild(group)), group);

    // Its children are the row's buttons, in order, and only there.
    QCOMPARE(group->childCount(), int(wanted.buttonIds.size()));
    for (int i = 0; i < group->childCount(); ++i) {
      QAccessibleInterface* button = group->child(i);
      QCOMPARE(button->object(), program.dialog->Control(wanted.buttonIds[std::size_t(i)]));
      QCOMPARE(button->role(), QAccessible::RadioButton);
      QVERIFY(button->state().checkable);
      QVERIFY(!button->text(QAccessible::Name).isEmpty());
      QCOMPARE(button->parent(), group);
      QCOMPARE(group->indexOfChild(button), i);
      QCOMPARE(window->indexOfChild(button), -1);
    }
    for (int i = 0; i < window->childCount(); ++i) {
      const QObject* child = window->child(i)->object();
      for (int id : wanted.buttonIds) QVERIFY(child != program.dialog->Control(id));
    }
    QCOMPARE(Checked(group), std::vector<int>{wanted.held(*program.keyboard)});

    // The second one pressed as a screen reader presses it: the keyboard
    // holds it, and it is the checked one.
    QAccessibleInterface* second = group->child(1);
    QVERIFY(second->actionInterface());
    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(program.Settled());
    QTRY_COMPARE_WITH_TIMEOUT(wanted.held(*program.keyboard), 1, kPatienceMs);
    QCOMPARE(Checked(group), std::vector<int>{1});

    // Pressed again, it stays the checked one.
    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(program.Settled());
    QCOMPARE(wanted.held(*program.keyboard), 1);
    QCOMPARE(Checked(group), std::vector<int>{1});
  }

 private:
  std::optional<tolvaren::testing::ScopedProgramFolders> folders_;
};

QTEST_MAIN(AccessibleGroupsWindowTest)
#include "accessible_groups_window_test.moc"
