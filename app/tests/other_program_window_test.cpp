// The main window follows changes another program makes to the keyboard:
// the window's simulated keyboard keeps its memory in a state file, and
// another program's view of that file (its own simulated keyboard and link,
// as tolvarenctl has) changes the keyboard. An idle window reloads and shows
// it; one holding changes not applied keeps them and shows the notice until
// its Reload is pressed, which reloads and ends the undo history; a send
// waits for the other program, saying so; the window's own sends are not
// taken for another's.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <optional>

#include "app/composite_editor.h"
#include "app/other_program_notice.h"
#include "app/tests/key_editor_driving.h"
#include "app/tests/modal_driving.h"
#include "app/tests/program_fixture.h"
#include "app/tolvaren_dlg.h"
#include "config/key_map_page.h"
#include "device/device_commands.h"
#include "device/device_link.h"
#include "device/keyboard_interfaces.h"
#include "editor/composite_dialog.h"
#include "editor/macro_page.h"
#include "editor/tests/native_keys.h"
#include "keys/key_buttons.h"
#include "ui/control_ids.h"
#include "ui/menu_resources.h"

namespace tolvaren {
using namespace testing;

namespace {


// Another program on the same keyboard: a simulated keyboard of its own on
// the state file, reached through a link of its own.
struct OtherProgram {
  explicit OtherProgram(const std::string& state) {
    keyboard->UseStateFile(state);
    connected = OpenKeyboardInterface(link.Device(), kCommandInterface) == FindResult::Opened;
    link.SetConnected(connected);
  }
  // Gives the key of `code` on page 0 the key `to`, in one conversation; the page it wrote.
  std::optional<KeyMapPage> Assign(KeyCode code, KeyCode to) {
    std::unique_lock conversation(link.Conversation());
    KeyMapPage page{};
    if (commands.ReadKeyMap(page, 0) != result::Success) return std::nullopt;
    SetEntryAt(page, PositionOfKeyButton(ButtonOf(code)), EntryOfKey(to));
    if (commands.WriteKeyMap(page, 0) != result::Success) return std::nullopt;
    return page;
  }
  std::shared_ptr<sim::SimulatedKeyboard> keyboard = std::make_shared<sim::SimulatedKeyboard>();
  DeviceLink link{sim::MakeSimulatedBackend(keyboard)};
  DeviceCommands commands{link};
  bool connected = false;
};

}  // namespace

class OtherProgramWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(runtime_.isValid() && state_.isValid());
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit().constData(), 1);
    folders_.emplace();
    program_ = std::make_unique<Program>(false, true);
    QVERIFY(program_->keyboard->UseStateFile(StateFile()));
    QVERIFY(program_->StartConnected(std::chrono::milliseconds(0)));
    editor_ = testing::InstallKeyEditor(dialog());
    dialog().show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
    other_.emplace(StateFile());
    QVERIFY(other_->connected);
  }
  void cleanup() {
    other_.reset();
    dialog().SetCompositeEditor(nullptr);
    editor_.reset();
    program_.reset();
    folders_.reset();
    ::unsetenv("XDG_RUNTIME_DIR");
  }

  void anIdleWindowShowsWhatTheOtherProgramWrote() {
    QVERIFY(EntryShown(kQ) != EntryOfKey(kE));
    const auto written = other_->Assign(kQ, kE);
    QVERIFY(written);
    QVERIFY(QTest::qWaitFor([&] { return testing::EncodedWorkingPage(dialog(), 0) == *written; }, kPatienceMs));
    QVERIFY(program_->Settled());
    QVERIFY(!Notice().isVisible());
    QCOMPARE(testing::EncodedWorkingPage(dialog(), 0), testing::KeyboardPage(*other_->keyboard, 0));
  }

  void unappliedChangesStayUntilReloadIsPressed() {
    Assign(kQ, kEvdevW, Qt::Key_W);
    QVERIFY(ApplyEnabled());
    QVERIFY(UndoItem().isEnabled());
    const auto written = other_->Assign(kE, kR);
    QVERIFY(written);
    QVERIFY(QTest::qWaitFor([&] { return Notice().isVisible(); }, kPatienceMs));
    QCOMPARE(Notice().findChild<QLabel*>()->text(), QStringLiteral("The keyboard was changed by another program."));
    QCOMPARE(Notice().ReloadButton().text(), QStringLiteral("Reload"));
    // Time for a reload that should not come.
    QTest::qWait(300);
    QCOMPARE(EntryShown(kQ), EntryOfKey(kW));
    QVERIFY(EntryShown(kE) != EntryOfKey(kR));
    QVERIFY(ApplyEnabled());
    QVERIFY(UndoItem().isEnabled());

    QTest::mouseClick(&Notice().ReloadButton(), Qt::LeftButton);
    QVERIFY(program_->Settled());
    QVERIFY(!Notice().isVisible());
    QCOMPARE(testing::EncodedWorkingPage(dialog(), 0), *written);
    QVERIFY(!ApplyEnabled());
    QVERIFY(!UndoItem().isEnabled());
  }

  void aSendWaitsForTheOtherProgramAndSaysSoBesideTheBusyIndicator() {
    Assign(kQ, kEvdevW, Qt::Key_W);
    std::unique_lock held(other_->link.Conversation());
    dialog().Apply();
    QVERIFY(QTest::qWaitFor([&] { return dialog().ProgressText() == QStringLiteral("Waiting for another Tolvaren program…"); },
                            kPatienceMs));
    QVERIFY(dialog().BusyIndicatorShown());
    // Nothing went out meanwhile.
    QVERIFY(EntryAt(testing::KeyboardPage(*program_->keyboard, 0), PositionOfKeyButton(ButtonOf(kQ))) != EntryOfKey(kW));
    held.unlock();
    QVERIFY(program_->Settled());
    QVERIFY(dialog().ProgressText().isEmpty());
    other_->keyboard->ReloadStateFile();  // the state file, as the other program sees it
    QCOMPARE(EntryAt(testing::KeyboardPage(*other_->keyboard, 0), PositionOfKeyButton(ButtonOf(kQ))), EntryOfKey(kW));
  }

  void theWindowsOwnSendIsNotAnotherProgramsChange() {
    Assign(kQ, kEvdevW, Qt::Key_W);
    dialog().Apply();
    QVERIFY(program_->Settled());
    QCOMPARE(testing::EncodedWorkingPage(dialog(), 0), testing::KeyboardPage(*program_->keyboard, 0));
    Assign(kE, kEvdevR, Qt::Key_R);
    QTest::qWait(300);
    QVERIFY(!Notice().isVisible());
    QCOMPARE(EntryShown(kE), EntryOfKey(kR));
    QVERIFY(ApplyEnabled());
  }

 private:
  CTolvarenDlg& dialog() { return *program_->dialog; }
  std::string StateFile() const { return (state_.path() + QStringLiteral("/keyboard.state")).toStdString(); }
  OtherProgramNotice& Notice() { return *dialog().ChangedByOtherProgramNotice(); }
  PageEntry EntryShown(KeyCode code) {
    return EntryAt(testing::EncodedWorkingPage(dialog(), 0), PositionOfKeyButton(ButtonOf(code)));
  }
  // The key of `code` given another key in the key editor, OK (not applied).
  void Assign(KeyCode code, quint32 evdev, Qt::Key key) {
    testing::AssignInKeyEditor(dialog(), code, evdev, key);
  }
  bool ApplyEnabled() { return testing::ApplyEnabled(dialog()); }
  QAction& UndoItem() {
    QAction* item = FindMenuItem(dialog().ButtonMenu(), kCmdUndo);
    if (!item) qFatal("menu 144 has no undo item");
    return *item;
  }

  QTemporaryDir runtime_;
  QTemporaryDir state_;
  std::optional<testing::ScopedProgramFolders> folders_;
  std::unique_ptr<Program> program_;
  std::unique_ptr<CompositeEditor> editor_;
  std::optional<OtherProgram> other_;
};

}  // namespace tolvaren

QTEST_MAIN(tolvaren::OtherProgramWindowTest)
#include "other_program_window_test.moc"
