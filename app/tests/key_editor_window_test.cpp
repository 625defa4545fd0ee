// The key editor opened from the main window's keyboard picture, against
// the simulated keyboard: what the editor stores reaches the keyboard with
// the main window's Apply, and only then.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/composite_editor.h"
#include "app/keyboard_picture.h"
#include "app/tests/program_fixture.h"
#include "app/tolvaren_dlg.h"
#include "config/key_map_page.h"
#include "editor/composite_dialog.h"
#include "keys/key_buttons.h"
#include "ui/control_ids.h"
#include "ui/png_button.h"

namespace tolvaren {
using testing::kPatienceMs;
using testing::Program;

namespace {

constexpr KeyCode kQ = 0x10;
constexpr KeyCode kW = 0x11;
constexpr quint32 kEvdevW = 17;  // linux/input-event-codes.h; X11 and Wayland add 8
constexpr int kProfile = 1;

int ButtonOf(KeyCode code) {
  for (const KeyButton& key : KeyButtons())
    if (key.code == code) return key.controlId;
  return 0;
}

PageEntry KeyboardEntry(sim::SimulatedKeyboard& keyboard, int page, int position) {
  const auto maps = keyboard.Area(sim::MemoryArea::KeyMaps);
  KeyMapPage bytes{};
  std::copy_n(maps.begin() + page * static_cast<std::ptrdiff_t>(kKeyMapPageSize), kKeyMapPageSize,
              bytes.begin());
  return EntryAt(bytes, position);
}

// Runs `steps` on the key editor as soon as its modal loop shows it.
void WhenEditorOpens(std::function<void(Tolvaren_DlgComposite&)> steps) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, steps] {
    auto* editor = qobject_cast<Tolvaren_DlgComposite*>(QApplication::activeModalWidget());
    if (!editor || !editor->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    steps(*editor);
  });
  timer->start();
}

void Press(Tolvaren_DlgComposite& editor, quint32 evdev, Qt::Key qtKey) {
  // Keys go to the active window, the modal editor.
  QWidget* target = editor.focusWidget() ? editor.focusWidget() : &editor;
  for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, qtKey, Qt::NoModifier, evdev + 8, 0, 0);
    QApplication::sendEvent(target, &event);
  }
}

void ClickIn(Tolvaren_DlgComposite& editor, int id) {
  QTest::mouseClick(editor.Controls().Find(id), Qt::LeftButton);
}

}  // namespace

class KeyEditorWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { folders_.emplace(); }
  void cleanup() { folders_.reset(); }

  void QGivenWReachesTheKeyboardWithApply() {
    Program program(false, true);
    std::vector<std::uint8_t> info = program.keyboard->Area(sim::MemoryArea::DeviceInfo);
    info.at(device_info::ActiveProfile) = kProfile;
    program.keyboard->SetArea(sim::MemoryArea::DeviceInfo, info);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    CompositeEditor editor(*program.dialog);
    program.dialog->SetCompositeEditor(&editor);
    const int qButton = ButtonOf(kQ);
    const int qPosition = PositionOfKeyButton(qButton);
    const PageEntry before = KeyboardEntry(*program.keyboard, kProfile, qPosition);
    auto* button = qobject_cast<CPngButton*>(program.dialog->Control(qButton));
    QVERIFY(button);

    bool pressedLookWhileOpen = false;
    WhenEditorOpens([&](Tolvaren_DlgComposite& dialog) {
      pressedLookWhileOpen = button && button->isDown();
      QVERIFY(editor.CompositeEditorOpen());
      Press(dialog, kEvdevW, Qt::Key_W);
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
    WhenEditorOpens([&](Tolvaren_DlgComposite& dialog) {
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

  void ExitWhileOpenClosesTheEditor() {
    Program program(false, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    CompositeEditor editor(*program.dialog);
    program.dialog->SetCompositeEditor(&editor);
    WhenEditorOpens([&](Tolvaren_DlgComposite& dialog) {
      Press(dialog, kEvdevW, Qt::Key_W);
      program.dialog->ExitProcedure();
    });
    program.dialog->KeyPicture().Click(ButtonOf(kQ));
    QVERIFY(program.dialog->Exited());
    QVERIFY(!editor.CompositeEditorOpen());
  }

 private:
  std::optional<testing::ScopedProgramFolders> folders_;
};

}  // namespace tolvaren

QTEST_MAIN(tolvaren::KeyEditorWindowTest)
#include "key_editor_window_test.moc"
