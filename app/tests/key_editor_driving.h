// The main window's key editor driven as a user drives it, for the window tests.
#pragma once

#include <QTest>
#include <QWidget>

#include "app/keyboard_picture.h"
#include "app/tests/modal_driving.h"
#include "app/tests/program_fixture.h"
#include "editor/composite_dialog.h"
#include "ui/control_ids.h"

namespace tolvaren::testing {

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
