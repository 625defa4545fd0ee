// The key editor opened from the main window's keyboard picture, against
// the simulated keyboard: what the editor stores reaches the keyboard with
// the main window's Apply, and only then.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

#include "app/composite_editor.h"
#include "app/keyboard_picture.h"
#include "app/tests/modal_driving.h"
#include "app/tests/program_fixture.h"
#include "app/tolvaren_dlg.h"
#include "config/key_map_page.h"
#include "editor/composite_dialog.h"
#include "editor/tests/native_keys.h"
#include "keys/key_buttons.h"
#include "ui/control_ids.h"
#include "ui/png_button.h"

namespace tolvaren {
using namespace testing;

namespace {

// Counted from 0, so this is the second profile. Using a profile other than the first shows that
// the edit and the write follow the active one.
constexpr int kProfile = 1;

// The pages lie one after another in the key map area, so page 1 starts at byte kKeyMapPageSize.
// The area must reach to the end of the page asked for.
PageEntry KeyboardEntry(sim::SimulatedKeyboard& keyboard, int page, int position) {
  const auto maps = keyboard.Area(sim::MemoryArea::KeyMaps);
  KeyMapPage bytes{};
  std::copy_n(maps.begin() + page * static_cast<std::ptrdiff_t>(kKeyMapPageSize), kKeyMapPageSize,
              bytes.begin());
  return EntryAt(bytes, position);
}


void ClickIn(Tolvaren_DlgComposite& editor, int id) {
  QTest::mouseClick(editor.Controls().Find(id), Qt::LeftButton);
}

// A key typed on whatever has focus, as the user types it.
void Type(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

// Tab until `target` has focus; false when a round of the window does not
// reach it.
bool TabTo(const QWidget* target) {
  for (int i = 0; i < 200 && QApplication::focusWidget() != target; ++i) Type(Qt::Key_Tab);
  return QApplication::focusWidget() == target;
}

// Shows the window and makes it the active one, as the window manager does
// for a user (the offscreen platform does not activate the modal editor).
bool ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; });
}

// Whether the pixels of `widget`'s place in the window differ between two
// pictures of the window.
bool DiffersAt(const QImage& before, const QImage& after, const QWidget& window, const QWidget& widget) {
  const QRect place(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  return before.copy(place) != after.copy(place);
}

}  // namespace

class KeyEditorWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { folders_.emplace(); }
  void cleanup() { folders_.reset(); }

  void QGivenWReachesTheKeyboardWithApply() {
    Program program(false, true);
    SetKeyboardActiveProfile(*program.keyboard, kProfile);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    CompositeEditor editor(*program.dialog);
    program.dialog->SetCompositeEditor(&editor);
    const int qButton = ButtonOf(kQ);
    const int qPosition = PositionOfKeyButton(qButton);
    const PageEntry before = KeyboardEntry(*program.keyboard, kProfile, qPosition);
    auto* button = qobject_cast<CPngButton*>(program.dialog->Control(qButton));
    QVERIFY(button);

    bool pressedLookWhileOpen = false;
    WhenModalOpens<Tolvaren_DlgComposite>([&](Tolvaren_DlgComposite& dialog) {
      pressedLookWhileOpen = button && button->isDown();
      QVERIFY(editor.CompositeEditorOpen());
      PressKey(dialog, kEvdevW, Qt::Key_W);
      ClickIn(dialog, kIdOk);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(pressedLookWhileOpen);
    QVERIFY(!button->isDown());
    QVERIFY(!editor.CompositeEditorOpen());
    {
      const KeyAction record =
          program.dialog->Configuration().Working()->Record(kProfile, *KeySlotOfCode(kQ));
      QCOMPARE(record.Type(), KeyActionType::Key);
      QCOMPARE(record.value, std::uint32_t{kW});
    }
    QVERIFY(button->ExtraState());  // drawn as assigned
    // Stored in the window, not yet on the keyboard.
    QCOMPARE(KeyboardEntry(*program.keyboard, kProfile, qPosition), before);
    auto* apply = qobject_cast<QAbstractButton*>(program.dialog->Control(kIdApply));
    QVERIFY(apply && apply->isEnabled());
    apply->click();
    QVERIFY(QTest::qWaitFor([&] { return !program.dialog->Session().Jobs()->Busy(); }, kPatienceMs));
    QCOMPARE(KeyboardEntry(*program.keyboard, kProfile, qPosition), EntryOfKey(kW));
  }

  void MacroButtonOpensTheMacroPageOnly() {
    Program program(false, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    CompositeEditor editor(*program.dialog);
    program.dialog->SetCompositeEditor(&editor);
    bool keyPageLocked = false;
    WhenModalOpens<Tolvaren_DlgComposite>([&](Tolvaren_DlgComposite& dialog) {
      const QWidget* keyPage = dialog.Controls().Find(kIdKeyPage);
      keyPageLocked = keyPage && !keyPage->isEnabled();
      ClickIn(dialog, kIdOk);
    });
    QTest::mouseClick(program.dialog->Control(kIdMacroButton), Qt::LeftButton);
    QVERIFY(keyPageLocked);
    // No macros: the G9 key gets its own function back.
    const int g9 = *EditedKeySlot(kMacroGButtonId);
    QCOMPARE(program.dialog->Configuration().Working()->Record(0, g9).Type(), KeyActionType::Default);
  }

  // Without a mouse: Tab into the key picture, the arrows to Q, Space opens
  // the editor, W is taken, Tab reaches OK and Space presses it, Tab reaches
  // Apply and Space sends it to the keyboard.
  void KeyboardAloneAssignsAndApplies() {
    Program program(false, true);
    SetKeyboardActiveProfile(*program.keyboard, kProfile);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    CompositeEditor editor(*program.dialog);
    program.dialog->SetCompositeEditor(&editor);
    QVERIFY(ShowActive(*program.dialog));
    KeyboardPicture& picture = program.dialog->KeyPicture();
    const auto inPicture = [&] {
      QWidget* focus = QApplication::focusWidget();
      const auto& ids = picture.ControlIds();
      return std::any_of(ids.begin(), ids.end(), [&](int id) { return focus && picture.Button(id) == focus; });
    };
    for (int i = 0; i < 200 && !inPicture(); ++i) Type(Qt::Key_Tab);
    QVERIFY(inPicture());

    const int qButton = ButtonOf(kQ);
    CPngButton* q = picture.Button(qButton);
    QVERIFY(q);
    for (int i = 0; i < 60 && QApplication::focusWidget() != q; ++i) {
      const QWidget* focus = QApplication::focusWidget();
      const QPoint d = q->geometry().center() - focus->geometry().center();
      if (std::abs(d.y()) > focus->height() / 2) {
        Type(d.y() < 0 ? Qt::Key_Up : Qt::Key_Down);
      } else {
        Type(d.x() < 0 ? Qt::Key_Left : Qt::Key_Right);
      }
      QVERIFY(inPicture());  // the arrows keep to the picture
    }
    QCOMPARE(QApplication::focusWidget(), q);
    QVERIFY(q->FocusMarkShown());
    if (const QByteArray shot = qgetenv("TOLVAREN_FOCUS_SCREENSHOT"); !shot.isEmpty())
      program.dialog->grab().save(QString::fromLocal8Bit(shot));

    bool okReached = false;
    WhenModalOpens<Tolvaren_DlgComposite>([&](Tolvaren_DlgComposite& dialog) {
      if (!ShowActive(dialog)) return dialog.reject();
      PressKey(dialog, kEvdevW, Qt::Key_W);
      okReached = TabTo(dialog.Controls().Find(kIdOk));
      if (!okReached) return dialog.reject();  // the test fails below, not by hanging here
      Type(Qt::Key_Space);
    });
    Type(Qt::Key_Space);
    QVERIFY(okReached);
    QVERIFY(!editor.CompositeEditorOpen());
    QCOMPARE(program.dialog->Configuration().Working()->Record(kProfile, *KeySlotOfCode(kQ)).value,
             std::uint32_t{kW});

    QVERIFY(ShowActive(*program.dialog));
    QVERIFY(TabTo(program.dialog->Control(kIdApply)));
    Type(Qt::Key_Space);
    QVERIFY(program.Settled());
    QCOMPARE(KeyboardEntry(*program.keyboard, kProfile, PositionOfKeyButton(qButton)), EntryOfKey(kW));
  }

  // Each Tab onto a skinned button draws its focus mark there: the window's
  // picture changes where the focused button is.
  void TabDrawsTheFocusMark() {
    Program program(false, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    QVERIFY(ShowActive(*program.dialog));
    int skinnedStops = 0;
    for (int i = 0; i < 12; ++i) {
      const QImage before = program.dialog->grab().toImage();
      Type(Qt::Key_Tab);
      auto* button = qobject_cast<CPngButton*>(QApplication::focusWidget());
      if (!button) continue;
      ++skinnedStops;
      QVERIFY(button->width() > 1 && button->height() > 1);  // no invisible stops
      const QImage after = program.dialog->grab().toImage();
      QVERIFY2(DiffersAt(before, after, *program.dialog, *button), qPrintable(button->objectName()));
    }
    QVERIFY(skinnedStops > 0);
    // Focus a click brings draws no mark.
    CPngButton* q = program.dialog->KeyPicture().Button(ButtonOf(kQ));
    QVERIFY(q);
    q->setFocus(Qt::MouseFocusReason);
    QVERIFY(q->hasFocus() && !q->FocusMarkShown());
  }

  void ExitWhileOpenClosesTheEditor() {
    Program program(false, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    CompositeEditor editor(*program.dialog);
    program.dialog->SetCompositeEditor(&editor);
    WhenModalOpens<Tolvaren_DlgComposite>([&](Tolvaren_DlgComposite& dialog) {
      PressKey(dialog, kEvdevW, Qt::Key_W);
      program.dialog->ExitProcedure();
    });
    program.dialog->KeyPicture().Click(ButtonOf(kQ));
    QVERIFY(program.dialog->Exited());
    QVERIFY(!editor.CompositeEditorOpen());
  }

 private:
  // Held as an optional so that init can create the folders and cleanup can remove the object
  // between tests.
  std::optional<testing::ScopedProgramFolders> folders_;
};

}  // namespace tolvaren

// Creates a QApplication, which the widgets need. The class name is qualified because the macro
// stands outside the namespace.
QTEST_MAIN(tolvaren::KeyEditorWindowTest)
#include "key_editor_window_test.moc"
