// The macro page inside the key editor: a macro recorded on a G key's
// editor and OK leave the macro and the key that plays it in the working
// configuration.
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "config/workspace.h"
#include "editor/composite_dialog.h"
#include "editor/macro_page.h"
#include "files/paths.h"
#include "ui/control_ids.h"

using namespace tolvaren;
namespace fs = std::filesystem;

class MacroPageDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void recordedMacroIsStoredWithItsKey() {
    QTemporaryDir folder;
    const AppPaths saved = GetAppPaths();
    AppPaths paths = saved;
    paths.configDir = fs::path(folder.path().toStdString()) / "config";
    SetAppPaths(paths);

    Workspace workspace;
    const int slot = kFirstGKeySlot + 8;  // G9 opens the macro page alone
    Tolvaren_DlgComposite dialog(workspace,
                                 CompositeEditorRequest{slot, 1, true, QRect(200, 200, 40, 40), QRect(0, 0, 1920, 1080)});
    std::uint64_t now = 0;
    MacroPage::Options options;
    options.clock = [&now] { return now; };
    MacroPageHook hook(dialog, workspace, options);
    dialog.SetMacroPage(&hook);
    QVERIFY(dialog.Init());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto click = [&dialog](int id) { QTest::mouseClick(dialog.Controls().Find(id), Qt::LeftButton); };

    click(kIdMacroAdd);
    click(kIdMacroRecord);
    QVERIFY(hook.Recording());
    for (const auto& [type, at] : {std::pair{QEvent::KeyPress, 100}, std::pair{QEvent::KeyRelease, 180}}) {
      now = static_cast<std::uint64_t>(at);
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
      QKeyEvent event(type, Qt::Key_A, Qt::NoModifier, 30 + 8, 0, 0);
      QApplication::sendEvent(target, &event);
    }
    click(kIdOk);
    QVERIFY(!hook.Recording());

    const LockedImage working = workspace.Working();
    QCOMPARE(working->macros.size(), std::size_t{1});
    QCOMPARE(working->macros[0].count, std::uint16_t{2});
    QCOMPARE(working->macros[0].actions[0].key, KeyCode{0x01E});
    QCOMPARE(working->macros[0].actions[1].state, std::uint16_t{1});
    QCOMPARE(working->Record(1, slot).Type(), KeyActionType::PlayMacro);
    QCOMPARE(working->Record(1, slot).value, std::uint32_t{working->macros[0].id});
    SetAppPaths(saved);
  }
};

QTEST_MAIN(MacroPageDialogTest)
#include "macro_page_dialog_test.moc"
