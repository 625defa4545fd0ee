// What the keyboard picture asks of the key editor (dialog 134).
#pragma once

namespace tolvaren {

class CompositeEditorPort {
 public:
  virtual ~CompositeEditorPort() = default;
  // Edits key slot `slot` (0..511) of the active profile's page, clicked on
  // button `buttonId`; `macroOnly` limits the editor to its macro page.
  // Returns once the editor is closed; whatever it changed has marked the
  // workspace changed and redrawn the key picture.
  virtual void OpenCompositeEditor(int slot, int buttonId, bool macroOnly) = 0;
  // The editor is open: a profile switch is refused meanwhile.
  virtual bool CompositeEditorOpen() const = 0;
};

}  // namespace tolvaren
