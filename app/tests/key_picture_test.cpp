// The keyboard picture of the main window against the simulated keyboard:
// what a key click opens, what the lighting panel takes, and the captions
// drawn from what the keyboard holds.
#include <QTest>
#include <filesystem>
#include <optional>
#include <tuple>
#include <vector>

#include "app/composite_editor_port.h"
#include "app/keyboard_picture.h"
#include "app/tests/program_fixture.h"
#include "app/tolvaren_dlg.h"
#include "config/key_map_page.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/text_keys.h"
#include "keys/key_buttons.h"
#include "keys/key_table.h"
#include "ui/png_button.h"

using namespace tolvaren;
using tolvaren::testing::kPatienceMs;
using tolvaren::testing::Program;
namespace fs = std::filesystem;

namespace {

// The editor as the key picture sees it: it records what it was asked to
// edit and whether the clicked button looked pressed meanwhile.
struct EditorSeam : CompositeEditorPort {
  explicit EditorSeam(CTolvarenDlg& window) : dialog(window) {}
  // Runs while the click is still being handled, which is the only time the pressed look can be
  // observed. It returns at once, with no modal loop, and a button that is not found is recorded
  // as not pressed.
  void OpenCompositeEditor(int slot, int buttonId, bool macroOnly) override {
    auto* button = qobject_cast<QAbstractButton*>(dialog.Control(buttonId));
    calls.emplace_back(slot, buttonId, macroOnly, button && button->isDown());
  }
  bool CompositeEditorOpen() const override { return false; }
  CTolvarenDlg& dialog;
  std::vector<std::tuple<int, int, bool, bool>> calls;
};

}  // namespace

// Each test starts its own simulated keyboard and program, in folders made afresh by init.
class KeyPictureTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { folders_.emplace(); }
  void cleanup() { folders_.reset(); }

  // Checks the slot, button id, macro flag and pressed look passed on for each click. G keys count
  // up from kFirstGKeySlot, so control 1004 is G5 and must open slot kFirstGKeySlot + 4.
  void keyClicksOpenTheEditorOnTheirSlot() {
    Program program(false, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    EditorSeam editor(*program.dialog);
    program.dialog->SetCompositeEditor(&editor);
    const int f1Slot = *KeySlotOfCode(0x3B);
    const struct {
      int clicked;
      std::tuple<int, int, bool, bool> opened;
    } cases[] = {
        {1010, {f1Slot, 1010, false, true}},               // F1
        {1000, {kFirstGKeySlot, 1000, false, true}},       // G1
        {1004, {kFirstGKeySlot + 4, 1004, false, true}},   // G5
    };
    for (const auto& c : cases) {
      // Emptied for each case, so that the single call found below belongs to this click.
      editor.calls.clear();
      auto* button = qobject_cast<QAbstractButton*>(program.dialog->Control(c.clicked));
      QVERIFY(button);
      QTest::mouseClick(button, Qt::LeftButton);
      QCOMPARE(editor.calls.size(), std::size_t{1});
      QCOMPARE(editor.calls[0], c.opened);
      QVERIFY(!button->isDown());
    }
    // The macro button edits G9 in the macro page.
    editor.calls.clear();
    // The editor is given the G9 key's button id, not that of the macro button clicked, and it is
    // the G9 button that must look pressed. G9 is the ninth G key, hence the offset of 8.
    qobject_cast<QAbstractButton*>(program.dialog->Control(kIdMacroButton))->click();
    QCOMPARE(editor.calls.size(), std::size_t{1});
    QCOMPARE(editor.calls[0], std::make_tuple(kFirstGKeySlot + 8, kMacroGButtonId, true, true));
    // D1..D6 and Fn edit nothing.
    editor.calls.clear();
    program.dialog->KeyPicture().Click(kFirstExtraKeyId);
    program.dialog->KeyPicture().Click(kFnControlId);
    QVERIFY(editor.calls.empty());
  }

  // Of the three clicks, 1010 and Fn go to the paint handler, while 1000, which is G1, passes it
  // by and opens the editor. That gives two painted ids and one editor call.
  void lightingPanelTakesKeyClicksButNotGKeys() {
    Program program(false, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    EditorSeam editor(*program.dialog);
    program.dialog->SetCompositeEditor(&editor);
    std::vector<int> painted;
    program.dialog->KeyPicture().SetPaintClick([&](int id) {
      painted.push_back(id);
      // True tells the picture that the click was taken, so the editor must not open for it.
      return true;
    });
    for (const int id : {1010, kFnControlId, 1000}) program.dialog->KeyPicture().Click(id);
    QCOMPARE(painted, (std::vector<int>{1010, kFnControlId}));
    QCOMPARE(editor.calls.size(), std::size_t{1});
    QCOMPARE(std::get<1>(editor.calls[0]), 1000);
    // Tints by control id, and taken back.
    program.dialog->KeyPicture().SetTint(1010, QColor(Qt::red));
    auto* f1 = qobject_cast<CPngButton*>(program.dialog->Control(1010));
    QCOMPARE(f1->Tint(), QColor(Qt::red));
    // An empty optional removes the tint, after which the button reports an invalid colour.
    program.dialog->KeyPicture().SetTint(1010, std::nullopt);
    QVERIFY(!f1->Tint().isValid());
  }

  // Plants an assignment in the keyboard's memory before the program starts, then expects the
  // picture to show it without a click.
  void captionsShowWhatTheKeyboardHolds() {
    Program program(false, true);
    // The keyboard's profile 1 makes A send B.
    const int aSlot = *KeySlotOfCode(0x1E);
    {
      auto image = std::make_unique<ConfigImage>();
      // Fills the table with its defaults first, so that A is the only key that differs.
      ResetKeyTable(image->keys);
      KeyAction& record = image->Record(0, aSlot);
      record.SetType(KeyActionType::Key);
      record.value = 0x30;
      const KeyMapPage page = EncodeKeyMapPage(image->keys, image->macros, 0, CurrentDefaultMatrix());
      std::vector<std::uint8_t> maps = program.keyboard->Area(sim::MemoryArea::KeyMaps);
      // Page 0 lies at the start of the area, so only the first profile's page is replaced and the
      // rest is written back as it was read.
      std::copy(page.begin(), page.end(), maps.begin());
      program.keyboard->SetArea(sim::MemoryArea::KeyMaps, maps);
    }
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    const auto* a = qobject_cast<CPngButton*>(program.dialog->Control(KeyButtonOfCode(0x1E)));
    const auto* s = qobject_cast<CPngButton*>(program.dialog->Control(KeyButtonOfCode(0x1F)));
    QVERIFY(a && s);
    // The separator marks the caption of an assigned key, and taking it from the language file
    // keeps the test free of any one language's wording.
    const QString set = QString::fromStdString(GetText(text::kKeyDescriptionSeparator, 0));
    // The caption may arrive only after the start has returned, so this waits for it. The checks
    // after it rely on that wait.
    QTRY_VERIFY_WITH_TIMEOUT(a->text().contains(set), kPatienceMs);
    QVERIFY(a->ExtraState());
    QCOMPARE(a->TooltipText(), a->text());
    // S was left at its default and serves as the counterexample: no separator and no assigned
    // look.
    QVERIFY(!s->text().contains(set));
    QVERIFY(!s->ExtraState());
  }

 private:
  // Gives 0 when no button has the code; the test then stops at its null check if no control has
  // that id.
  static int KeyButtonOfCode(KeyCode code) {
    for (const KeyButton& key : KeyButtons())
      if (key.code == code) return key.controlId;
    return 0;
  }

  std::optional<testing::ScopedProgramFolders> folders_;
};

// The picture's buttons are widgets, so this test runs with a full QApplication.
QTEST_MAIN(KeyPictureTest)
#include "key_picture_test.moc"
