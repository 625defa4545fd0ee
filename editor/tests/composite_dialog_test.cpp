// The key editor driven as a user would (clicks, key events with native scan
// codes), checked on the working configuration it stores into.
#include "editor/composite_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "config/macro.h"
#include "editor/tests/native_keys.h"
#include "config/workspace.h"
#include "keys/key_code.h"
#include "ui/control_ids.h"

namespace tolvaren {
namespace {

// Each test builds a Workspace, opens an Editor fixture on one key slot, works the dialog through
// clicks and synthetic key events, then reads the slot's record back from the working
// configuration. OK and Apply are expected to write that record, while Cancel and CloseIfOpen must
// leave it as it was. Most tests also check what only the open dialog knows, such as the captured
// key, whether the key field is armed and whether Apply is enabled. Placement stands apart: it
// calls the positioning function with plain rectangles and opens no window.
constexpr int kProfile = 1;
constexpr int kSlotQ = kQ;  // letter keys are their own slot
// Bank A takes the first nine G-key slots, so + 9 reaches bank B and + 2 its third key.
constexpr int kSlotBankBG3 = kFirstGKeySlot + 9 + 2;

const QRect kScreen(0, 0, 1920, 1080);

// Holds one open dialog for the length of a scope. The workspace comes from the caller and
// outlives the dialog, so a test can read the stored record after the editor is gone.
class Editor {
 public:
  Editor(Workspace& workspace, int slot, bool macroOnly = false)
      : dialog(workspace,
               CompositeEditorRequest{slot, kProfile, macroOnly, QRect(200, 200, 40, 40), kScreen}) {
    QVERIFY(dialog.Init());
    dialog.show();
    dialog.activateWindow();
    // Focus and key delivery need a window that is really on screen, so wait for it before any
    // event is sent.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  }

  // Fetches a control by its id. The QWidget default is enough for clicks, focus and visibility;
  // ask for the concrete type where its own members are needed, as Choose does with QComboBox.
  template <class T = QWidget>
  T* Control(int id) const {
    return dialog.Controls().Get<T>(id);
  }
  void Click(int id) { QTest::mouseClick(Control(id), Qt::LeftButton); }
  // A key pressed and released on the focused widget, as the window system delivers it.
  void Type(quint32 evdev, Qt::Key qtKey) {
    // The target is picked once, before the loop, so the release goes to the widget that got the
    // press even when the press moves the focus, as Tab does. With nothing focused the dialog
    // itself gets the events.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
    // Qt offers a key as ShortcutOverride before it sends the KeyPress; keeping that order lets a
    // widget claim keys that would otherwise act as shortcuts.
    for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event = NativeKey(type, evdev, qtKey);
      QApplication::sendEvent(target, &event);
    }
  }
  void Choose(int listId, int position) {
    auto* list = Control<QComboBox>(listId);
    list->setCurrentIndex(position);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user, so
    // it is emitted by hand.
    emit list->activated(position);
  }

  Tolvaren_DlgComposite dialog;
};

// Returns a copy, a snapshot that later edits do not alter.
KeyAction Stored(Workspace& workspace, int slot) { return workspace.Working()->Record(kProfile, slot); }

// Every macro gets the same name, so the tests tell them apart by id alone. Ids are independent of
// list position.
void AddMacro(Workspace& workspace, std::uint16_t id) {
  workspace.Working()->macros.push_back(NewMacroRecord(u"Greeting", id));
}

class CompositeDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs init before each test function. A skin that cannot be loaded is reported as a
  // failure with its path.
  void init() {
    CBaseDialog::SetSkinFailureHandler([](const QString& path) { QFAIL(qPrintable(path)); });
  }

  // Runs each row on a fresh workspace: the steps end with OK, then type, value and aux of the
  // record are compared. The changed flag is required in every row, including those that end as
  // Default.
  void StoresWhatTheUserChose() {
    struct Case {
      const char* name;
      int slot;
      std::function<void(Editor&)> steps;
      KeyActionType type;
      std::uint32_t value;
      std::uint16_t aux;
    };
    const Case cases[] = {
        {"W captured on Q, OK", kSlotQ,
         [](Editor& e) {
           e.Type(kEvdevW, Qt::Key_W);
           e.Click(kIdOk);
         },
         KeyActionType::Key, kW, 0},
        {"the edited key itself", kSlotQ,
         [](Editor& e) {
           // Q assigned to the Q slot is no remapping, so it is stored as Default with value 0 and
           // not as a Key record.
           e.Type(kEvdevQ, Qt::Key_Q);
           e.Click(kIdOk);
         },
         KeyActionType::Default, 0, 0},
        {"Super captured with the mouse choice on", kSlotQ,
         [](Editor& e) {
           e.Click(kIdMouseChoice);
           // The key is typed while the mouse choice is on and must survive the switch back to the
           // keyboard choice.
           e.Type(kEvdevLeftMeta, Qt::Key_Meta);
           e.Click(kIdKeyboardChoice);
           e.Click(kIdOk);
         },
         KeyActionType::Key, key::kLeftWin, 0},
        {"wheel down", kSlotQ,
         [](Editor& e) {
           e.Click(kIdMouseChoice);
           // Mouse actions are stored as key codes, here 354 for position 4; the media and
           // function lists store the position itself.
           e.Choose(kIdMouseActionList, 4);
           e.Click(kIdOk);
         },
         KeyActionType::Key, 354, 0},
        {"media position 3", kSlotQ,
         [](Editor& e) {
           e.Click(kIdMediaPage);
           e.Choose(kIdMediaList, 3);
           e.Click(kIdOk);
         },
         KeyActionType::Media, 3, 0},
        {"function 5", kSlotQ,
         [](Editor& e) {
           e.Click(kIdFunctionPage);
           e.Choose(kIdFunctionList, 5);
           e.Click(kIdOk);
         },
         KeyActionType::Function, 5, 0},
        // Keys are captured on the single-key page only: elsewhere they
        // reach the page's controls, and what the page shows is stored.
        {"keys on the function page move its list and are not captured", kSlotQ,
         [](Editor& e) {
           e.Click(kIdFunctionPage);
           e.Control(kIdFunctionList)->setFocus();
           // Two Down presses move the list from 0 to 2; the W after them must neither change that
           // nor be captured.
           e.Type(kEvdevDown, Qt::Key_Down);
           e.Type(kEvdevDown, Qt::Key_Down);
           e.Type(kEvdevW, Qt::Key_W);
           e.Click(kIdOk);
         },
         KeyActionType::Function, 2, 0},
        {"a key typed on the media page is not captured", kSlotQ,
         [](Editor& e) {
           e.Click(kIdMediaPage);
           e.Choose(kIdMediaList, 4);
           e.Type(kEvdevEnter, Qt::Key_Return);
           e.Click(kIdOk);
         },
         KeyActionType::Media, 4, 0},
        {"macro page without macros", kSlotQ,
         [](Editor& e) {
           // With no macro to select, OK stores Default and not a PlayMacro without a target.
           e.Click(kIdMacroPage);
           e.Click(kIdOk);
         },
         KeyActionType::Default, 0, 0},
        {"G3 of bank B keeps its code with a media key", kSlotBankBG3,
         [](Editor& e) {
           e.Click(kIdMediaPage);
           e.Choose(kIdMediaList, 1);
           // The same kind of media record has aux 0 on the Q slot, but a G key carries its own
           // code there.
           e.Click(kIdOk);
         },
         KeyActionType::Media, 1, GKeyAux(kSlotBankBG3)},
    };
    for (const Case& c : cases) {
      Workspace workspace;
      {
        // The inner scope destroys the editor before the record and the open count are checked.
        Editor editor(workspace, c.slot);
        c.steps(editor);
        QVERIFY2(!editor.dialog.isVisible(), c.name);
      }
      const KeyAction stored = Stored(workspace, c.slot);
      QVERIFY2(stored.Type() == c.type, c.name);
      QVERIFY2(stored.value == c.value, c.name);
      QVERIFY2(stored.aux == c.aux, c.name);
      QVERIFY2(workspace.ConfigurationChanged(), c.name);
      QCOMPARE(Tolvaren_DlgComposite::OpenCount(), 0);
    }
  }

  void ClearThenApplyStoresDefault() {
    Workspace workspace;
    workspace.Working()->Record(kProfile, kSlotQ) = KeyAction{2, 0, kW, 7, 0};
    Editor editor(workspace, kSlotQ);
    QCOMPARE(editor.Control<QLineEdit>(kIdKeyInput)->text().isEmpty(), false);
    // Loading an existing record does not count as an edit, so Apply starts disabled.
    QVERIFY(!editor.dialog.ApplyButton()->isEnabled());
    editor.Click(kIdClearKey);
    QVERIFY(editor.dialog.ApplyButton()->isEnabled());
    QTest::mouseClick(editor.dialog.ApplyButton(), Qt::LeftButton);
    // Unlike OK, Apply leaves the window open, and it is disabled again until the next edit.
    QVERIFY(editor.dialog.isVisible());
    QVERIFY(!editor.dialog.ApplyButton()->isEnabled());
    const KeyAction stored = Stored(workspace, kSlotQ);
    QCOMPARE(stored.Type(), KeyActionType::Default);
    QCOMPARE(stored.value, 0u);
    QCOMPARE(stored.mark, 7u);  // the main window's mark is not the editor's
    QVERIFY(workspace.ConfigurationChanged());
  }

  void BankBMacroKeepsItsCycleCount() {
    Workspace workspace;
    AddMacro(workspace, 4);
    AddMacro(workspace, 9);
    Editor editor(workspace, kSlotBankBG3);
    editor.Click(kIdMacroPage);
    // Position 1 is the macro added second, so the stored value must be its id, 9.
    editor.Choose(kIdMacroList, 1);
    auto* cycles = editor.Control<QLineEdit>(kIdMacroCycles);
    // keyClicks adds to the text already in the field, so it is emptied first to make the count
    // exactly 3.
    cycles->clear();
    QTest::keyClicks(cycles, "3");
    editor.Click(kIdOk);
    const KeyAction stored = Stored(workspace, kSlotBankBG3);
    QCOMPARE(stored.Type(), KeyActionType::PlayMacro);
    QCOMPARE(stored.value, 9u);
    // For PlayMacro, aux holds the cycle count even on a G key, where a media record has the key's
    // code.
    QCOMPARE(stored.aux, 3u);
  }

  void MacroOnlyOpensTheMacroPage() {
    Workspace workspace;
    AddMacro(workspace, 5);
    AddMacro(workspace, 2);
    const int g9 = kFirstGKeySlot + 8;
    // G9 plays the second macro: the editor opens on it.
    workspace.Working()->Record(kProfile, g9) = KeyAction{4, 1, 2, 0, 0};
    Editor editor(workspace, g9, true);
    for (int id : {kIdKeyPage, kIdMediaPage, kIdFunctionPage, kIdClearKey})
      QVERIFY(!editor.Control(id)->isEnabled());
    QVERIFY(editor.Control(kIdMacroList)->isVisible());
    QVERIFY(!editor.Control(kIdKeyInput)->isVisible());
    editor.Click(kIdOk);
    QCOMPARE(Stored(workspace, g9).Type(), KeyActionType::PlayMacro);
    QCOMPARE(Stored(workspace, g9).value, 2u);
  }

  void CancelStoresNothing() {
    Workspace workspace;
    Editor editor(workspace, kSlotQ);
    editor.Type(kEvdevW, Qt::Key_W);
    // Proves the key was taken, so the untouched record below is due to Cancel.
    QCOMPARE(editor.dialog.CapturedKey(), kW);
    editor.Click(kIdCancel);
    QVERIFY(!editor.dialog.isVisible());
    QCOMPARE(Stored(workspace, kSlotQ), KeyAction{});
    QVERIFY(!workspace.ConfigurationChanged());
  }

  void EnterAndEscapeNeitherConfirmNorCancel() {
    Workspace workspace;
    workspace.Working()->Record(kProfile, kSlotQ) = KeyAction{7, 0, 2, 0, 0};  // opens on the media page
    Editor editor(workspace, kSlotQ);
    QVERIFY(editor.Control(kIdMediaList)->isVisible());
    editor.Type(kEvdevEnter, Qt::Key_Return);
    editor.Type(kEvdevEsc, Qt::Key_Escape);
    QVERIFY(editor.dialog.isVisible());
    // 0 is both the initial result and QDialog::Rejected, so visibility is checked as well to rule
    // out a cancel.
    QCOMPARE(editor.dialog.result(), 0);
    QCOMPARE(Stored(workspace, kSlotQ).Type(), KeyActionType::Media);
    QVERIFY(!workspace.ConfigurationChanged());
    // On the single-key page they are keys like any other.
    editor.Click(kIdKeyPage);
    editor.Type(kEvdevEsc, Qt::Key_Escape);
    QVERIFY(editor.dialog.isVisible());
    QCOMPARE(editor.dialog.CapturedKey(), KeyCode{1});
    QVERIFY(!workspace.ConfigurationChanged());
  }

  // The key field takes one key per arming, Tab and Space included; the keys
  // after it move focus and press buttons, so that the window is left
  // without a mouse.
  void KeyFieldTakesOneKeyThenTheWindowHasTheKeys() {
    Workspace workspace;
    Editor editor(workspace, kSlotQ);
    auto* field = editor.Control<QLineEdit>(kIdKeyInput);
    QVERIFY(editor.dialog.CaptureArmed());  // armed as the single-key page opens
    field->setFocus(Qt::OtherFocusReason);
    editor.Type(kEvdevTab, Qt::Key_Tab);
    QCOMPARE(editor.dialog.CapturedKey(), KeyCode{0x0F});
    QCOMPARE(field->text().isEmpty(), false);
    QVERIFY(!editor.dialog.CaptureArmed());
    editor.Type(kEvdevTab, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != field);  // focus moved on
    QCOMPARE(editor.dialog.CapturedKey(), KeyCode{0x0F});

    // Round the window back to the field; Space there arms it again, and
    // the next Space is the key taken.
    const auto tabTo = [&](QWidget* target) {
      // The limit of 80 ends the loop if the target is never reached. The field must be disarmed
      // when this starts, or the first Tab would be captured and not move the focus.
      for (int i = 0; i < 80 && QApplication::focusWidget() != target; ++i) editor.Type(kEvdevTab, Qt::Key_Tab);
      return QApplication::focusWidget() == target;
    };
    QVERIFY(tabTo(field));
    QCOMPARE(editor.dialog.CapturedKey(), KeyCode{0x0F});
    editor.Type(kEvdevSpace, Qt::Key_Space);
    QVERIFY(editor.dialog.CaptureArmed());
    QCOMPARE(editor.dialog.CapturedKey(), KeyCode{0x0F});
    editor.Type(kEvdevSpace, Qt::Key_Space);
    QCOMPARE(editor.dialog.CapturedKey(), KeyCode{0x39});
    QVERIFY(!editor.dialog.CaptureArmed());

    // Another page disarms; coming back arms.
    editor.Click(kIdMediaPage);
    QVERIFY(!editor.dialog.CaptureArmed());
    editor.Click(kIdKeyPage);
    QVERIFY(editor.dialog.CaptureArmed());
    editor.Type(kEvdevA, Qt::Key_A);
    QCOMPARE(editor.dialog.CapturedKey(), KeyCode{0x1E});
    // A click on the field arms it too.
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(editor.dialog.CaptureArmed());
    // This Space uses up the arming, which frees Tab for the walk to OK, and it replaces A as the
    // captured key: 0x39 is what gets stored.
    editor.Type(kEvdevSpace, Qt::Key_Space);

    // Tab reaches OK and Space presses it.
    QVERIFY(tabTo(editor.Control(kIdOk)));
    editor.Type(kEvdevSpace, Qt::Key_Space);
    QVERIFY(!editor.dialog.isVisible());
    QCOMPARE(Stored(workspace, kSlotQ).Type(), KeyActionType::Key);
    QCOMPARE(Stored(workspace, kSlotQ).value, std::uint32_t{0x39});
  }

  void CloseIfOpenCancels() {
    Workspace workspace;
    Editor editor(workspace, kSlotQ);
    QCOMPARE(Tolvaren_DlgComposite::OpenCount(), 1);
    editor.Type(kEvdevW, Qt::Key_W);
    // Closes the dialog from outside through the static call; the captured W must be dropped just
    // as with Cancel.
    Tolvaren_DlgComposite::CloseIfOpen();
    QVERIFY(!editor.dialog.isVisible());
    QCOMPARE(Tolvaren_DlgComposite::OpenCount(), 0);
    QCOMPARE(Stored(workspace, kSlotQ), KeyAction{});
  }

  // The editor's corner touches the button's: right and below first, flipped to the left or above
  // where it would leave the screen. On the right, 1480 + 40 + 400 = 1920 just fits, while 1481
  // gives 1921 and flips to 1481 - 400 = 1081. If neither side fits, as for the tall button (850 +
  // 300 > 1080 and 250 - 300 < 0), it stays right and below. A macro button is ignored and the
  // editor centred: (1920 - 400) / 2 = 760.
  void Placement() {
    const QSize editor(400, 300);
    struct Case {
      const char* name;
      QRect button;
      bool macroOnly;
      QPoint expected;
    };
    const Case cases[] = {
        {"room right and below", QRect(100, 100, 40, 40), false, QPoint(140, 140)},
        {"near the bottom: above, right", QRect(100, 900, 40, 40), false, QPoint(140, 600)},
        {"near the right: below, left", QRect(1700, 100, 40, 40), false, QPoint(1300, 140)},
        {"bottom right corner: above, left", QRect(1700, 900, 40, 40), false, QPoint(1300, 600)},
        {"exactly fitting right and below", QRect(1480, 740, 40, 40), false, QPoint(1520, 780)},
        {"one pixel short on the right", QRect(1481, 100, 40, 40), false, QPoint(1081, 140)},
        {"tall button, no room above or below on either side", QRect(100, 250, 40, 600), false,
         QPoint(140, 850)},
        {"narrow screen: nothing fits, fallback", QRect(200, 100, 40, 40), false, QPoint(240, 140)},
        {"macro button: centred", QRect(100, 100, 40, 40), true, QPoint(760, 390)},
    };
    for (const Case& c : cases) {
      // The screen is chosen by the start of the case name, so renaming the narrow case would
      // silently test it on the full screen.
      const QRect screen = QString(c.name).startsWith("narrow") ? QRect(0, 0, 500, 1080) : kScreen;
      QCOMPARE(PlaceEditorBeside(screen, c.button, editor, c.macroOnly), c.expected);
    }
    // A second screen to the right of the first.
    QCOMPARE(PlaceEditorBeside(QRect(1920, 0, 1280, 1024), QRect(3000, 900, 40, 40), editor, false),
             QPoint(2600, 600));
  }
};

}  // namespace
}  // namespace tolvaren

// Supplies main with a QApplication and runs the private slots. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tolvaren::CompositeDialogTest)
#include "composite_dialog_test.moc"
