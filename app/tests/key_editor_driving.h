// The main window's key editor driven as a user drives it, for the window tests.
#pragma once

#include <QTest>
#include <QWidget>
#include <memory>

#include "app/composite_editor.h"
#include "app/keyboard_picture.h"
#include "app/tests/modal_driving.h"
#include "app/tests/program_fixture.h"
#include "editor/composite_dialog.h"
#include "editor/macro_page.h"
#include "ui/control_ids.h"

namespace tolvaren::testing {

// The window's key editor, its macro page with the recording hook, for the
// window to open from then on.
inline std::unique_ptr<CompositeEditor> InstallKeyEditor(CTolvarenDlg& dialog) {
  auto editor = std::make_unique<CompositeEditor>(dialog);
  editor->SetMacroPageFactory([](Tolvaren_DlgComposite& composite, Workspace& workspace) {
    return std::unique_ptr<MacroPagePort>(std::make_unique<MacroPageHook>(composite, workspace, MacroPage::Options{}));
  });
  dialog.SetCompositeEditor(editor.get());
  return editor;
}

// Opens the key editor on the key of `code`, presses the key given by its
// evdev code and Qt key there, and clicks OK: a change not yet applied.
inline void AssignInKeyEditor(CTolvarenDlg& dialog, KeyCode code, quint32 evdev, Qt::Key key) {
  WhenModalOpens<Tolvaren_DlgComposite>([evdev, key](Tolvaren_DlgComposite& editor) {
    PressKey(editor, evdev, key);
    QTest::mouseClick(editor.Controls().Find(kIdOk), Qt::LeftButton);
  });
  dialog.KeyPicture().Click(ButtonOf(code));
}

inline bool ApplyEnabled(CTolvarenDlg& dialog) {
  const QWidget* apply = dialog.Control(kIdApply);
  return apply && apply->isEnabled();
}

}  // namespace tolvaren::testing
