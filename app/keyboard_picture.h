// The keyboard picture of the main window: the 104 key buttons, D1..D6,
// G1..G9 and Fn. Each key button shows its record of the active profile's
// page (caption and tooltip, and the extra face while assigned); a click
// opens the key editor, or goes to the lighting panel while it paints.
#pragma once

#include <QColor>
#include <QObject>
#include <functional>
#include <optional>
#include <vector>

#include "keys/key_buttons.h"

class QWidget;

namespace tolvaren {

class CompositeEditorPort;
class CPngButton;
class SkinControls;
class Workspace;

inline constexpr int kFlipGovernedFKeys[] = {1010, 1011, 1012, 1013};
// The G button whose record the macro button edits.
inline constexpr int kMacroGButtonId = 1143;

class KeyboardPicture : public QObject {
  Q_OBJECT

 public:
  KeyboardPicture(const SkinControls& controls, Workspace& workspace, QObject* parent = nullptr);

  // Where key clicks go; none: clicks do nothing.
  void SetEditor(CompositeEditorPort* editor) { editor_ = editor; }
  // The lighting panel's claim on clicks of the key buttons, D1..D6 and Fn
  // (never the G keys): it returns true when it took the click (its switch
  // is on). Empty: every click edits.
  using PaintClick = std::function<bool(int controlId)>;
  void SetPaintClick(PaintClick handler) { paintClick_ = std::move(handler); }
  // Tints one button of the picture (by control id); nullopt removes it.
  void SetTint(int controlId, std::optional<QColor> colour);

  // Whether the keys' legends are drawn over the skin's pictures (they are,
  // unless the skin's pictures carry their own).
  void SetDrawsLegends(bool draws);

  // Draws every key and G button from its record in `page` of the working
  // configuration, texts in `languageIndex`, key names as the user's
  // keyboard layout shows them. Takes WorkingLock.
  void Redraw(int page, int languageIndex);
  // F1..F4 enabled and D1..D6 disabled, or the other way round. Where the
  // skin places D1..D6 over F1..F4, only the enabled group is shown.
  void ApplyFlip(bool flipped);

  // The click of a picture button, as the user makes it.
  void Click(int controlId);
  // The macro button: the last G key's record, in the editor's macro page.
  void EditMacroKey();

  // Moves focus from the picture's button `from` to the nearest shown and
  // enabled button in the direction of the arrow key, as the keys are drawn
  // (rows and columns of the picture). False when `from` is no button of the
  // picture; at the picture's edge focus stays.
  bool MoveFocus(const QWidget* from, int arrowKey);

  // The button of a control id in the picture, nullptr for others.
  CPngButton* Button(int controlId) const;
  // Every control id of the picture.
  const std::vector<int>& ControlIds() const { return ids_; }

 private:
  void OpenEditor(int controlId, int slot, bool macroOnly);
  void ShowLegends();

  const SkinControls& controls_;
  Workspace& workspace_;
  CompositeEditorPort* editor_ = nullptr;
  PaintClick paintClick_;
  std::vector<int> ids_;
  bool drawsLegends_ = true;
};

// The key slot (0..511) a picture button edits; nullopt for buttons without
// one (D1..D6, Fn).
std::optional<int> EditedKeySlot(int controlId);

}  // namespace tolvaren
