// The macro page inside the key editor: a macro recorded on a G key's
// editor and OK leave the macro and the key that plays it in the working
// configuration.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "config/macro.h"
#include "config/macro_editing.h"
#include "config/workspace.h"
#include "editor/composite_dialog.h"
#include "editor/macro_page.h"
#include "editor/tests/native_keys.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/settings.h"
#include "files/tests/scoped_app_paths.h"
#include "ui/control_id.h"
#include "ui/control_ids.h"
#include "ui/png_button.h"
#include "ui/tests/cut_text.h"

using namespace tolvaren;
namespace fs = std::filesystem;

// No two controls the page shows cover each other (the page's area is the
// ground they stand on), and no one-line text or button caption is cut at its
// control's edge.
void ExpectNothingOverlaps(const Tolvaren_DlgComposite& dialog, int page) {
  std::vector<QWidget*> shown;
  for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isVisible() && !child->isWindow() && child != dialog.Controls().Find(kIdEditorMask)) shown.push_back(child);
  }
  for (const QWidget* widget : shown) {
    const QString cut = testing::CutText(*widget);
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("page %1: \"%2\" is cut").arg(page).arg(cut)));
  }
  for (std::size_t a = 0; a < shown.size(); ++a) {
    for (std::size_t b = a + 1; b < shown.size(); ++b) {
      QVERIFY2(!shown[a]->geometry().intersects(shown[b]->geometry()),
               qPrintable(QStringLiteral("page %1: %2 %3 covers %4 %5")
                              .arg(page)
                              .arg(ControlId(shown[a]))
                              .arg(shown[a]->objectName())
                              .arg(ControlId(shown[b]))
                              .arg(shown[b]->objectName())));
    }
  }
}

// The key editor opened on G9, which shows the macro page alone, with a
// clock the test moves.
struct RecordingWindow {
  static constexpr int kSlot = kFirstGKeySlot + 8;
  Workspace workspace;
  std::uint64_t now = 0;
  Tolvaren_DlgComposite dialog{workspace,
                               CompositeEditorRequest{kSlot, 1, true, QRect(200, 200, 40, 40), QRect(0, 0, 1920, 1080)}};
  MacroPageHook hook{dialog, workspace, Clocked()};

  bool Open() {
    dialog.SetMacroPage(&hook);
    if (!dialog.Init()) return false;
    dialog.show();
    return QTest::qWaitForWindowExposed(&dialog);
  }
  void Click(int id) { QTest::mouseClick(dialog.Controls().Find(id), Qt::LeftButton); }
  // A key as the window system delivers it, at `at` on the page's clock.
  void Send(QEvent::Type type, quint32 evdev, Qt::Key key, std::uint64_t at) {
    now = at;
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
    QKeyEvent event = NativeKey(type, evdev, key);
    QApplication::sendEvent(target, &event);
  }

 private:
  MacroPage::Options Clocked() {
    MacroPage::Options options;
    options.clock = [this] { return now; };
    return options;
  }
};

class MacroPageDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void recordedMacroIsStoredWithItsKey() {
    const testing::ScopedAppPaths folders;
    RecordingWindow window;
    QVERIFY(window.Open());

    window.Click(kIdMacroAdd);
    window.Click(kIdMacroRecord);
    QVERIFY(window.hook.Recording());
    window.Send(QEvent::KeyPress, kEvdevA, Qt::Key_A, 100);
    window.Send(QEvent::KeyRelease, kEvdevA, Qt::Key_A, 180);
    window.Click(kIdOk);
    QVERIFY(!window.hook.Recording());

    const LockedImage working = window.workspace.Working();
    QCOMPARE(working->macros.size(), std::size_t{1});
    QCOMPARE(working->macros[0].count, std::uint16_t{2});
    QCOMPARE(working->macros[0].actions[0].key, KeyCode{0x01E});
    QCOMPARE(working->macros[0].actions[1].state, std::uint16_t{1});
    QCOMPARE(working->Record(1, RecordingWindow::kSlot).Type(), KeyActionType::PlayMacro);
    QCOMPARE(working->Record(1, RecordingWindow::kSlot).value, std::uint32_t{working->macros[0].id});
  }

  // Escape held for a second ends the recording without being recorded,
  // so that recording is left without a mouse; its release then reaches
  // the window (which swallows Escape) and the window stays open.
  void heldEscapeStopsRecording() {
    const testing::ScopedAppPaths folders;
    RecordingWindow window;
    QVERIFY(window.Open());
    window.Click(kIdMacroAdd);
    window.Click(kIdMacroRecord);
    QVERIFY(window.hook.Recording());
    window.Send(QEvent::KeyPress, kEvdevA, Qt::Key_A, 100);
    window.Send(QEvent::KeyRelease, kEvdevA, Qt::Key_A, 150);
    window.Send(QEvent::KeyPress, kEvdevEsc, Qt::Key_Escape, 200);
    window.now = 200 + MacroRecorder::kStopEscapeHoldMs;  // the page's clock: a second on when its check runs
    QTRY_VERIFY_WITH_TIMEOUT(!window.hook.Recording(), 5000);
    window.Send(QEvent::KeyRelease, kEvdevEsc, Qt::Key_Escape, 1300);
    QVERIFY(window.dialog.isVisible());
    window.Click(kIdOk);
    const LockedImage working = window.workspace.Working();
    QCOMPARE(working->macros.size(), std::size_t{1});
    QCOMPARE(working->macros[0].count, std::uint16_t{2});  // A down and up, no Escape
    QCOMPARE(working->macros[0].actions[1].key, KeyCode{0x01E});
  }

  // The page works on copies: a delete the user confirmed is gone again
  // when the editor is cancelled, with the key that plays the macro.
  void cancelAfterAConfirmedDeleteKeepsMacroAndKey() {
    const testing::ScopedAppPaths folders;
    Workspace workspace;
    constexpr int kPage = 1, kUserSlot = 40;
    {
      const LockedImage working = workspace.Working();
      for (std::uint16_t id : {1, 2}) {
        MacroRecord macro = NewMacroRecord(id == 1 ? u"one" : u"two", id);
        macro.isNew = 0;
        macro.actions[macro.count++] = {0, 0x1E, 0};
        working->macros.push_back(macro);
      }
      working->Record(kPage, kUserSlot).SetType(KeyActionType::PlayMacro);
      working->Record(kPage, kUserSlot).value = 2;
    }
    const int slot = kFirstGKeySlot + 8;
    Tolvaren_DlgComposite dialog(workspace,
                                 CompositeEditorRequest{slot, kPage, true, QRect(200, 200, 40, 40), QRect(0, 0, 1920, 1080)});
    MacroPageHook hook(dialog, workspace, MacroPage::Options{});
    dialog.SetMacroPage(&hook);
    QVERIFY(dialog.Init());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* list = qobject_cast<QComboBox*>(dialog.Controls().Find(kIdMacroList));
    QVERIFY(list != nullptr);
    list->setCurrentIndex(1);

    QString asked;
    QTimer::singleShot(0, [&asked] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      asked = box->text();
      box->button(QMessageBox::Yes)->click();
    });
    QTest::mouseClick(dialog.Controls().Find(kIdMacroDelete), Qt::LeftButton);
    QVERIFY(!asked.isEmpty());  // the key that plays it made the page ask
    QCOMPARE(list->count(), 1);
    QTest::mouseClick(dialog.Controls().Find(kIdCancel), Qt::LeftButton);

    const LockedImage working = workspace.Working();
    QCOMPARE(working->macros.size(), std::size_t{2});
    QCOMPARE(working->macros[1].id, std::uint16_t{2});
    QCOMPARE(working->Record(kPage, kUserSlot).Type(), KeyActionType::PlayMacro);
    QCOMPARE(working->Record(kPage, kUserSlot).value, std::uint32_t{2});
    QVERIFY(!workspace.ConfigurationChanged());
  }

  void theEditorShowsOnlyLiveControls_data() {
    QTest::addColumn<int>("language");
    for (const int language : kSupportedLanguages) {
      const QString hex = QString::number(language, 16).rightJustified(4, QLatin1Char('0')).toUpper();
      QTest::newRow(qPrintable(QStringLiteral("Lang") + hex)) << language;
    }
  }

  // What the editor shows is what works, in every language: the tabs and
  // OK/Cancel draw their captions, no text is cut, the macro memory meter
  // shows on the macro page only, and without an on-screen keyboard its
  // button is disabled (its face is part of the window's picture, so hiding
  // it would leave a dead face).
  void theEditorShowsOnlyLiveControls() {
    QFETCH(int, language);
    const testing::ScopedAppPaths folders;
    QVERIFY(WriteLanguageSetting(static_cast<std::uint32_t>(language)));
    QCOMPARE(kSupportedLanguages[static_cast<std::size_t>(GetLanguageIndex())], language);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(folders.Folder().string()));  // no on-screen keyboard on it

    // A long macro in a known capacity: the memory meter shows its longest
    // text, with four digits to each number.
    Workspace workspace;
    {
      const LockedImage working = workspace.Working();
      MacroRecord macro = NewMacroRecord(u"long", 1);
      macro.isNew = 0;
      while (macro.count < 900) macro.actions[macro.count++] = {0, 0x1E, 0};
      working->macros.push_back(macro);
    }
    MacroPage::Options options;
    options.languageIndex = GetLanguageIndex();
    options.macroCapacity = [] { return std::size_t{8192}; };
    Tolvaren_DlgComposite dialog(workspace,
                                 CompositeEditorRequest{0x10, 1, false, QRect(200, 200, 40, 40), QRect(0, 0, 1920, 1080)});
    MacroPageHook hook(dialog, workspace, options);
    dialog.SetMacroPage(&hook);
    QVERIFY(dialog.Init());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    qputenv("PATH", path);

    for (int id : {kIdKeyPage, kIdMacroPage, kIdMediaPage, kIdFunctionPage, kIdOk, kIdCancel}) {
      auto* button = qobject_cast<CPngButton*>(dialog.Controls().Find(id));
      QVERIFY(button && !button->text().isEmpty());
      const QImage withCaption = button->grab().toImage();
      const QString caption = button->text();
      button->setText(QString());
      const QImage bare = button->grab().toImage();
      button->setText(caption);
      QVERIFY2(withCaption != bare, qPrintable(QStringLiteral("caption not drawn on %1").arg(id)));
    }

    auto* meter = dialog.findChild<QLabel*>(QStringLiteral("macroMemoryMeter"));
    QVERIFY(meter);
    QVERIFY(!meter->isVisible());  // the single-key page
    QTest::mouseClick(dialog.Controls().Find(kIdMacroPage), Qt::LeftButton);
    QVERIFY(meter->isVisible());
    QVERIFY2(meter->text().contains(QStringLiteral("8192")) && !meter->property("fits").isNull() &&
                 meter->property("fits").toBool(),
             qPrintable(meter->text()));
    QTest::mouseClick(dialog.Controls().Find(kIdMediaPage), Qt::LeftButton);
    QVERIFY(!meter->isVisible());

    for (int page : {kIdKeyPage, kIdMacroPage, kIdMediaPage, kIdFunctionPage}) {
      QTest::mouseClick(dialog.Controls().Find(page), Qt::LeftButton);
      ExpectNothingOverlaps(dialog, page);
    }

    QWidget* onScreenKeyboard = dialog.Controls().Find(kIdOnScreenKeyboard);
    QVERIFY(onScreenKeyboard->isVisible());
    QVERIFY(!onScreenKeyboard->isEnabled());
    dialog.reject();

    // The macro button's editor: the macro page alone.
    Tolvaren_DlgComposite macroOnly(workspace, CompositeEditorRequest{kFirstGKeySlot + 8, 1, true, QRect(200, 200, 40, 40),
                                                                      QRect(0, 0, 1920, 1080)});
    MacroPageHook macroHook(macroOnly, workspace, {});
    macroOnly.SetMacroPage(&macroHook);
    QVERIFY(macroOnly.Init());
    macroOnly.show();
    QVERIFY(QTest::qWaitForWindowExposed(&macroOnly));
    ExpectNothingOverlaps(macroOnly, kIdMacroPage);
    macroOnly.reject();
  }
};

QTEST_MAIN(MacroPageDialogTest)
#include "macro_page_dialog_test.moc"
