#include "app/composite_editor.h"

#include <QPointer>
#include <QScreen>

#include "app/edit_history.h"
#include "app/keyboard_picture.h"
#include "app/tolvaren_dlg.h"
#include "editor/composite_dialog.h"
#include "ui/png_button.h"

namespace tolvaren {

bool CompositeEditor::CompositeEditorOpen() const { return Tolvaren_DlgComposite::OpenCount() > 0; }

void CompositeEditor::OpenCompositeEditor(int slot, int buttonId, bool macroOnly) {
  if (window_.Exited() || CompositeEditorOpen()) return;
  CompositeEditorRequest request;
  request.editedKey = slot;
  request.activeProfile = window_.Session().ActivePage();
  request.macroOnly = macroOnly;
  const CPngButton* button = window_.KeyPicture().Button(buttonId);
  request.buttonRect = button ? QRect(button->mapToGlobal(QPoint(0, 0)), button->size())
                              : QRect(window_.geometry().center(), QSize(1, 1));
  const QScreen* screen = window_.screen();
  request.screenRect = screen ? screen->availableGeometry() : window_.geometry();

  // A child of the main window, so that the window's closing of its dialogs
  // (keyboard gone, exit) cancels it as well.
  auto& editor = *new Tolvaren_DlgComposite(window_.Configuration(), request, &window_);
  // Gone with the main window if that is destroyed during the modal loop.
  const QPointer<Tolvaren_DlgComposite> alive(&editor);
  editor.SetKeyPicture(&window_);
  // Each Apply is one step of the window's history.
  EditHistory& history = window_.History();
  QObject::connect(&editor, &Tolvaren_DlgComposite::applying, &history, [&history] { history.BeginConfigurationEdit(); });
  QObject::connect(&editor, &Tolvaren_DlgComposite::applied, &history, [&history] { history.EndConfigurationEdit(); });
  std::unique_ptr<MacroPagePort> macroPage;
  if (macroPages_) {
    macroPage = macroPages_(editor, window_.Configuration());
    editor.SetMacroPage(macroPage.get());
  }
  const bool opened = editor.Init();
  if (opened) editor.exec();
  macroPage.reset();
  delete alive.data();
  // The program may be ending: the exit procedure ran while the editor was
  // open and freed what the window had, so the window is left alone.
  if (!opened || window_.Exited()) return;
  window_.activateWindow();
}

}  // namespace tolvaren
