// Undo and redo in the main window, against the simulated keyboard: key and
// macro steps reach the keyboard with Apply, lighting and paint steps at
// once; what is checked is the keyboard's memory and the user lighting file.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "app/composite_editor.h"
#include "app/edit_history.h"
#include "app/keyboard_picture.h"
#include "app/lighting_panel.h"
#include "app/tests/key_editor_driving.h"
#include "app/tests/modal_driving.h"
#include "app/tests/program_fixture.h"
#include "app/tolvaren_dlg.h"
#include "config/key_map_page.h"
#include "config/user_lighting_file.h"
#include "editor/composite_dialog.h"
#include "editor/macro_page.h"
#include "editor/tests/native_keys.h"
#include "keys/key_buttons.h"
#include "ui/bitmap_slider.h"
#include "ui/control_ids.h"
#include "ui/menu_resources.h"
#include "ui/png_button.h"
#include "ui/skin_color_btn.h"

namespace tolvaren {
using namespace testing;

namespace {


// Each test gets its own folders, connected program and key editor from init(), and they are taken
// down again in cleanup(). Edits are made as a user makes them, by clicks, mouse events and the
// key editor, or directly in the working configuration where that is shorter; Undo and Redo are
// called on the dialog. Since the program sends to the keyboard in its own time, a test waits with
// Settled() or polls a byte before it compares. The small readers here fetch the keyboard's
// current memory on each call, so a value kept from before a step can be held against the one
// after it.
PageEntry KeyboardEntry(sim::SimulatedKeyboard& keyboard, KeyCode code) {
  return EntryAt(testing::KeyboardPage(keyboard, 0), PositionOfKeyButton(ButtonOf(code)));
}

// Reads the byte afresh from profile 0's record, so it can be polled while a write is on its way.
std::uint8_t Brightness(sim::SimulatedKeyboard& keyboard) {
  return keyboard.Area(sim::MemoryArea::ProfileParams)[RecordAddress(0, lighting_record::Brightness)];
}


// On release the button is already up, so the set of held buttons is empty, while a move carries
// the left button, which makes it a drag. sendEvent returns only after the widget has handled the
// event.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

class UndoWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The folders come first so that they are in place when the program is made, and the key editor
  // is installed before a test can ask the dialog for it.
  void init() {
    folders_.emplace();
    program_ = std::make_unique<Program>(false, true);
    QVERIFY(program_->StartConnected(std::chrono::milliseconds(0)));
    editor_ = testing::InstallKeyEditor(dialog());
    dialog().show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
  }
  // The dialog outlives the editor by a line, so it has to let go of it first; otherwise it would
  // keep a pointer to a destroyed object. The folders go last, after the program that was started
  // within them.
  void cleanup() {
    dialog().SetCompositeEditor(nullptr);
    editor_.reset();
    program_.reset();
    folders_.reset();
  }

  void undoneKeyAssignmentIsSentByTheNextApplyAndRedoneOneToo() {
    const PageEntry eBefore = KeyboardEntry(keyboard(), kE);
    Assign(kQ, kEvdevW, Qt::Key_W);
    Assign(kE, kEvdevR, Qt::Key_R);
    QCOMPARE(MenuItem(kCmdUndo).text(), QStringLiteral("Undo key assignment"));
    QVERIFY(MenuItem(kCmdUndo).isEnabled());
    QVERIFY(!MenuItem(kCmdRedo).isEnabled());

    // Takes back only the latest step, E to R. The Apply that follows therefore sends Q as W and
    // leaves E as it was read at the start.
    dialog().Undo();
    QVERIFY(MenuItem(kCmdRedo).isEnabled());
    QCOMPARE(MenuItem(kCmdRedo).text(), QStringLiteral("Redo key assignment"));
    QVERIFY(ApplyAndWait());
    QCOMPARE(KeyboardEntry(keyboard(), kQ), EntryOfKey(kW));
    QCOMPARE(KeyboardEntry(keyboard(), kE), eBefore);

    dialog().Redo();
    QVERIFY(ApplyAndWait());
    QCOMPARE(KeyboardEntry(keyboard(), kQ), EntryOfKey(kW));
    QCOMPARE(KeyboardEntry(keyboard(), kE), EntryOfKey(kR));
  }

  // Apply depends on whether the working keys differ from what was last sent, not on whether there
  // are steps to undo. An undo can therefore disable it, when it leads back to the sent state, or
  // enable it, when it goes behind that state. The last part also shows that steps made before an
  // Apply stay in the history and can still be undone and sent.
  void undoBackToTheSentStateDisablesApply() {
    const PageEntry qBefore = KeyboardEntry(keyboard(), kQ);
    Assign(kQ, kEvdevW, Qt::Key_W);
    QVERIFY(ApplyAndWait());
    QVERIFY(!ApplyEnabled());
    Assign(kE, kEvdevR, Qt::Key_R);
    QVERIFY(ApplyEnabled());
    dialog().Undo();  // E back: what the keyboard holds
    QVERIFY(!ApplyEnabled());
    dialog().Undo();  // Q back: the keyboard still has Q→W
    QVERIFY(ApplyEnabled());
    dialog().Redo();
    QVERIFY(!ApplyEnabled());
    dialog().Undo();
    QVERIFY(ApplyAndWait());
    QCOMPARE(KeyboardEntry(keyboard(), kQ), qBefore);
    QVERIFY(!ApplyEnabled());
  }

  void undoneDefaultIsSentByTheNextApply() {
    Assign(kQ, kEvdevW, Qt::Key_W);
    QVERIFY(ApplyAndWait());
    const PageEntry assigned = KeyboardEntry(keyboard(), kQ);
    // Default sends at once (Yes to its question).
    WhenModalOpens<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    // The answer is set up before this click, because the box waits for a button while the click
    // is still being handled.
    QTest::mouseClick(dialog().Control(kIdDefault), Qt::LeftButton);
    QVERIFY(program_->Settled());
    // Without a real change by Default, the comparison after the undo would prove nothing.
    QVERIFY(KeyboardEntry(keyboard(), kQ) != assigned);
    QCOMPARE(MenuItem(kCmdUndo).text(), QStringLiteral("Undo default keys"));
    QVERIFY(!ApplyEnabled());

    // Although Default sent its keys by itself, undoing it changes only the working keys, so an
    // Apply is needed to bring the assignment back to the keyboard.
    dialog().Undo();
    QVERIFY(ApplyAndWait());
    QCOMPARE(KeyboardEntry(keyboard(), kQ), assigned);
    // The step below Default is still there: sending does not empty the history.
    QCOMPARE(MenuItem(kCmdUndo).text(), QStringLiteral("Undo key assignment"));
  }

  void brightnessDragIsOneStepUndoneOnTheKeyboardWithoutApply() {
    SwitchLightingOn();
    auto* slider = qobject_cast<CBitmapSlider*>(dialog().Control(kIdBrightnessSlider));
    QVERIFY(slider && slider->isVisible());
    QCOMPARE(Brightness(keyboard()), std::uint8_t{4});
    const auto pointOf = [&](int position) { return QPoint(slider->PixelOfPos(position) - 9, slider->height() / 2); };
    SendMouse(slider, QEvent::MouseButtonPress, pointOf(4));
    for (int position : {3, 2, 1}) {
      SendMouse(slider, QEvent::MouseMove, pointOf(position));
      // Waiting for each position makes sure that 3, 2 and 1 are all really written one after the
      // other. The drag thus sends three values, and still has to count as one step.
      QVERIFY(QTest::qWaitFor([&] { return Brightness(keyboard()) == position; }, kPatienceMs));
    }
    SendMouse(slider, QEvent::MouseButtonRelease, pointOf(1));
    QVERIFY(program_->Settled());
    QCOMPARE(MenuItem(kCmdUndo).text(), QStringLiteral("Undo brightness"));

    dialog().Undo();
    QVERIFY(QTest::qWaitFor([&] { return Brightness(keyboard()) == 4; }, kPatienceMs));
    QCOMPARE(slider->Pos(), 4);
    // The undo has already sent the brightness itself, so nothing is left for Apply.
    QVERIFY(!ApplyEnabled());
    QVERIFY(!MenuItem(kCmdUndo).isEnabled());  // the whole drag was one step
    // Redo leads straight to 1, the end of the drag, with no stop at 3 or 2.
    dialog().Redo();
    QVERIFY(QTest::qWaitFor([&] { return Brightness(keyboard()) == 1; }, kPatienceMs));
  }

  void deletedMacroAndItsKeyComeBackWithUndoAndApply() {
    {
      // The inner block ends the life of this handle on the working image before MarkChanged and
      // Apply run.
      const LockedImage working = dialog().Configuration().Working();
      MacroRecord macro = NewMacroRecord(u"Greeting", 1);
      macro.isNew = 0;
      // `count` serves as the index of the next action and is raised with each one, so it always
      // matches the number stored.
      macro.actions[macro.count++] = {10, kW, 0};
      macro.actions[macro.count++] = {10, kW, 1};
      working->macros.push_back(macro);
      KeyAction& q = working->Record(0, *KeySlotOfCode(kQ));
      q.SetType(KeyActionType::PlayMacro);
      // The same 1 that was given to NewMacroRecord, which ties the key to this macro.
      q.value = 1;
    }
    // The image was changed directly and not through the dialog, so the change has to be announced
    // by hand; ApplyAndWait() gives up when Apply is disabled.
    dialog().Configuration().MarkChanged();
    QVERIFY(ApplyAndWait());
    // Both areas are kept, since deleting the macro changes the key that plays it as well as the
    // macro memory, and one undo must restore the two together.
    const KeyMapPage withMacro = testing::KeyboardPage(keyboard(), 0);
    const std::vector<std::uint8_t> macroArea = keyboard().Area(sim::MemoryArea::Macro);

    // The macro page of the G9 button: the macro deleted (Yes to "in use"), OK.
    WhenModalOpens<Tolvaren_DlgComposite>([this](Tolvaren_DlgComposite& editor) {
      // Set up inside the editor's handler and ahead of the Delete click, so that the question is
      // answered while that click is still running. Only then can the OK click follow.
      WhenModalOpens<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
      QTest::mouseClick(editor.Controls().Find(kIdMacroDelete), Qt::LeftButton);
      QTest::mouseClick(editor.Controls().Find(kIdOk), Qt::LeftButton);
    });
    QTest::mouseClick(dialog().Control(kIdMacroButton), Qt::LeftButton);
    QCOMPARE(MenuItem(kCmdUndo).text(), QStringLiteral("Undo macro changes"));
    QVERIFY(ApplyAndWait());
    QVERIFY(testing::KeyboardPage(keyboard(), 0) != withMacro);
    QVERIFY(keyboard().Area(sim::MemoryArea::Macro) != macroArea);

    dialog().Undo();
    QVERIFY(ApplyAndWait());
    QCOMPARE(testing::KeyboardPage(keyboard(), 0), withMacro);
    QCOMPARE(keyboard().Area(sim::MemoryArea::Macro), macroArea);
  }

  void threePaintClicksUndoneOnTheKeyboardAndInTheFile() {
    SwitchLightingOn();
    auto* list = qobject_cast<QComboBox*>(dialog().Control(kIdModeList));
    // The list is set by row, so the row of the mode is looked up from its number.
    list->setCurrentIndex(dialog().Lighting().Controller().Modes().PositionOf(20));
    QVERIFY(program_->Settled());
    QTest::mouseClick(dialog().Control(kIdUserTool1), Qt::LeftButton);
    auto* freeButton = qobject_cast<CSkinColorBtn*>(dialog().Control(kIdUserColourButton));
    // The button's signal is emitted directly, which sets the paint colour without a colour choice
    // on screen.
    emit freeButton->ColorChanged(kIdUserColourButton, QColor(250, 5, 128));
    QVERIFY(program_->Settled());

    // Read only after the mode was chosen, because the lighting file keeps its key colours by mode
    // and key position.
    const int mode = dialog().Lighting().Controller().State().userMode;
    const std::vector<KeyButton> keys = {KeyButtons()[20], KeyButtons()[21], KeyButtons()[30]};
    const std::vector<std::uint8_t> coloursBefore = keyboard().Area(sim::MemoryArea::KeyColors);
    std::vector<KeyColourEntry> fileBefore;
    UserLightingFile file = UserLightingFile::OfProfile(0);
    file.Load();
    for (const KeyButton& key : keys) fileBefore.push_back(file.Key(mode, key.position));

    // Three clicks on three different keys are three steps, which is why three undos follow below.
    for (const KeyButton& key : keys) QTest::mouseClick(dialog().Control(key.controlId), Qt::LeftButton);
    QVERIFY(program_->Settled());
    QVERIFY(keyboard().Area(sim::MemoryArea::KeyColors) != coloursBefore);
    QCOMPARE(MenuItem(kCmdUndo).text(), QStringLiteral("Undo key colour"));

    for (int i = 0; i < 3; ++i) dialog().Undo();
    QVERIFY(program_->Settled());
    QCOMPARE(keyboard().Area(sim::MemoryArea::KeyColors), coloursBefore);
    // The file object still holds what it read before the painting, so it has to be loaded again;
    // otherwise the old values would be compared with themselves.
    file.Load();
    for (std::size_t i = 0; i < keys.size(); ++i) QCOMPARE(file.Key(mode, keys[i].position), fileBefore[i]);
    // The step before the paints: the choice of the per-key mode.
    QCOMPARE(MenuItem(kCmdUndo).text(), QStringLiteral("Undo lighting mode"));
  }

  void reloadOfTheKeyboardEndsTheHistory_data() {
    QTest::addColumn<bool>("switchProfile");
    QTest::newRow("connection reload") << false;
    QTest::newRow("switch to profile 2") << true;
  }
  // A history of steps made on keys that have since been read anew could bring back a state that
  // no longer fits, so a reload and a profile switch must both empty it. The step is applied
  // first, which lets the test tell an emptied history from an unsent change.
  void reloadOfTheKeyboardEndsTheHistory() {
    QFETCH(bool, switchProfile);
    Assign(kQ, kEvdevW, Qt::Key_W);
    QVERIFY(ApplyAndWait());
    QVERIFY(MenuItem(kCmdUndo).isEnabled());
    if (switchProfile) QTest::mouseClick(dialog().Control(kIdOnboardProfile2), Qt::LeftButton);
    else dialog().Session().Reload();
    QVERIFY(program_->Settled());
    QVERIFY(!MenuItem(kCmdUndo).isEnabled());
    QCOMPARE(MenuItem(kCmdUndo).text(), QStringLiteral("Undo"));
    // Called directly although the menu item is disabled: with no steps left it must change
    // nothing, so Apply stays disabled and Q stays W on the keyboard.
    dialog().Undo();
    QVERIFY(!ApplyEnabled());
    QCOMPARE(KeyboardEntry(keyboard(), kQ), EntryOfKey(kW));
    // Pages count from 0, so the button for profile 2 leads to page 1.
    const int page = switchProfile ? 1 : 0;
    QCOMPARE(dialog().Session().ActiveProfile(), page);
    QCOMPARE(testing::EncodedWorkingPage(dialog(), page), testing::KeyboardPage(keyboard(), page));
  }

  void reportRateIsUndoneOnTheKeyboard() {
    const auto rate = [&] {
      return keyboard().Area(sim::MemoryArea::ProfileParams)[RecordAddress(0, lighting_record::ReportRate)];
    };
    const std::uint8_t before = rate();
    // Picks a rate that differs from the present one, so that the click has something to change: 0
    // gives 1, and any other value gives 0.
    const int other = before == 0 ? 1 : 0;
    // Ordered so that the index of a button is the value its click puts in the record: buttons[1]
    // must lead to a stored 1.
    const int buttons[] = {kIdReportRate1, kIdReportRate2, kIdReportRate3, kIdReportRate4};
    QTest::mouseClick(dialog().Control(buttons[other]), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return rate() == other; }, kPatienceMs));
    QCOMPARE(MenuItem(kCmdUndo).text(), QStringLiteral("Undo report rate"));
    dialog().Undo();
    QVERIFY(QTest::qWaitFor([&] { return rate() == before; }, kPatienceMs));
  }

 private:
  CTolvarenDlg& dialog() { return *program_->dialog; }
  sim::SimulatedKeyboard& keyboard() { return *program_->keyboard; }

  // The key of `code` given another key in the key editor, OK.
  void Assign(KeyCode code, quint32 evdev, Qt::Key key) {
    testing::AssignInKeyEditor(dialog(), code, evdev, key);
  }
  bool ApplyEnabled() { return testing::ApplyEnabled(dialog()); }
  // Returns false when Apply is disabled, so a test that expects something to send fails here
  // instead of passing on an Apply that does nothing.
  bool ApplyAndWait() {
    if (!ApplyEnabled()) return false;
    dialog().Apply();
    return program_->Settled();
  }
  // The item is looked up on each call, so its text and state are those after the latest step. An
  // unknown command ends the whole run, as there would be no item to return a reference to.
  QAction& MenuItem(int command) {
    QAction* item = FindMenuItem(dialog().ButtonMenu(), command);
    if (!item) qFatal("menu 144 has no item %d", command);
    return *item;
  }
  void SwitchLightingOn() {
    QTest::mouseClick(dialog().Control(kIdLightingSwitch), Qt::LeftButton);
    // Makes sure that the click turned the lighting on and not off; the tests that call this need
    // the lighting controls in use.
    QVERIFY(dialog().Lighting().Controller().State().panelSwitch);
    QVERIFY(program_->Settled());
  }

  // Destroyed last, in the reverse of this order, so the folders outlive the program here too.
  std::optional<testing::ScopedProgramFolders> folders_;
  std::unique_ptr<Program> program_;
  std::unique_ptr<CompositeEditor> editor_;
};

}  // namespace tolvaren

QTEST_MAIN(tolvaren::UndoWindowTest)
#include "undo_window_test.moc"
