// Opens the key editor for a click on the keyboard picture: beside the
// clicked button, on the main window's screen, for the active profile.
#pragma once

#include <functional>
#include <memory>

#include "app/composite_editor_port.h"

namespace tolvaren {

class CTolvarenDlg;
class MacroPagePort;
class Tolvaren_DlgComposite;
class Workspace;

class CompositeEditor : public CompositeEditorPort {
 public:
  explicit CompositeEditor(CTolvarenDlg& window) : window_(window) {}

  // Makes the macro page of each editor opened (the macro manager); without
  // one the editor offers a plain choice among the configuration's macros.
  using MacroPageFactory =
      std::function<std::unique_ptr<MacroPagePort>(Tolvaren_DlgComposite& editor, Workspace& workspace)>;
  void SetMacroPageFactory(MacroPageFactory factory) { macroPages_ = std::move(factory); }

  void OpenCompositeEditor(int slot, int buttonId, bool macroOnly) override;
  bool CompositeEditorOpen() const override;

 private:
  CTolvarenDlg& window_;
  MacroPageFactory macroPages_;
};

}  // namespace tolvaren
