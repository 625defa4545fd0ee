/*
 * Connects the picture's buttons to the key slots of the working configuration. The constructor
 * collects the control ids once, and every later step goes through that list and Button(), which
 * yields nothing for a control the skin lacks. A click runs through Click to the paint handler or
 * to OpenEditor, with EditedKeySlot naming the record to edit; Redraw reads the same slots back
 * into captions and tooltips. Focus moves and the F/D key flip work from the buttons' geometry
 * alone.
 */
#include "app/keyboard_picture.h"

#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "app/composite_editor_port.h"
#include "config/describe_key_action.h"
#include "config/key_action.h"
#include "config/workspace.h"
#include "keys/key_buttons.h"
#include "ui/key_labels.h"
#include "ui/png_button.h"
#include "ui/skin_window.h"

namespace tolvaren {
namespace {

// The index counts from 0 in the order of kGButtonControlIds; -1 means the control is no G button.
int GIndexOfButton(int controlId) {
  const auto* found = std::find(kGButtonControlIds.begin(), kGButtonControlIds.end(), controlId);
  return found == kGButtonControlIds.end() ? -1 : static_cast<int>(found - kGButtonControlIds.begin());
}

}  // namespace

std::optional<int> EditedKeySlot(int controlId) {
  // The main window always edits G-key bank A.
  if (const int g = GIndexOfButton(controlId); g >= 0) return kFirstGKeySlot + g;
  // The G keys are settled above by their place in the bank. For the others, code 0 means that the
  // button stands for no key with a record.
  const KeyCode code = CodeOfKeyButton(controlId);
  if (code == 0) return std::nullopt;
  return KeySlotOfCode(code);
}

KeyboardPicture::KeyboardPicture(const SkinControls& controls, Workspace& workspace, QObject* parent)
    : QObject(parent), controls_(controls), workspace_(workspace) {
  // The list is filled before anything is connected, because Button() refuses an id that is not in
  // it.
  for (const KeyButton& key : KeyButtons()) ids_.push_back(key.controlId);
  for (int i = 0; i < kExtraKeyCount; ++i) ids_.push_back(kFirstExtraKeyId + i);
  ids_.insert(ids_.end(), kGButtonControlIds.begin(), kGButtonControlIds.end());
  for (const int id : ids_) {
    if (CPngButton* button = Button(id)) connect(button, &QAbstractButton::clicked, this, [this, id] { Click(id); });
  }
  ShowLegends();
}

void KeyboardPicture::SetDrawsLegends(bool draws) {
  drawsLegends_ = draws;
  ShowLegends();
}

void KeyboardPicture::ShowLegends() {
  for (const int id : ids_) {
    // G keys carry their legends in the skin; every other key's is drawn.
    if (GIndexOfButton(id) >= 0) continue;
    if (CPngButton* button = Button(id)) button->SetLegend(drawsLegends_ ? ShownKeyLegend(id) : QString());
  }
}

CPngButton* KeyboardPicture::Button(int controlId) const {
  // A control that exists in the window but is not part of the picture gives nullptr too, so
  // callers can pass any id.
  if (std::find(ids_.begin(), ids_.end(), controlId) == ids_.end()) return nullptr;
  return controls_.Get<CPngButton>(controlId);
}

void KeyboardPicture::SetTint(int controlId, std::optional<QColor> colour) {
  // No colour becomes an invalid QColor, which stands for no tint.
  if (CPngButton* button = Button(controlId)) button->SetTint(colour.value_or(QColor()));
}

void KeyboardPicture::Click(int controlId) {
  // G keys are never painted; every other key goes to the lighting panel
  // first while it paints.
  const bool gKey = GIndexOfButton(controlId) >= 0;
  // A handler that returns false leaves the click to the editor.
  if (!gKey && paintClick_ && paintClick_(controlId)) return;
  if (const std::optional<int> slot = EditedKeySlot(controlId))
    OpenEditor(controlId, *slot, controlId == kMacroGButtonId);
}

bool KeyboardPicture::MoveFocus(const QWidget* from, int arrowKey) {
  const auto isButton = [&](int id) { return Button(id) == from; };
  // The null test comes first: Button() gives nullptr for a key the skin lacks, and a null `from`
  // would match it.
  if (!from || std::none_of(ids_.begin(), ids_.end(), isButton)) return false;
  const QPoint start = from->geometry().center();
  CPngButton* best = nullptr;
  long bestScore = 0;
  for (const int id : ids_) {
    CPngButton* candidate = Button(id);
    if (!candidate || candidate == from || !candidate->isVisible() || !candidate->isEnabled()) continue;
    const QRect box = candidate->geometry();
    const QPoint d = box.center() - start;
    // Along the arrow, and how far off its line: a key of the same row or
    // column is preferred over a nearer one beside it.
    long along = 0;
    long across = 0;
    switch (arrowKey) {
      case Qt::Key_Left: along = -d.x(), across = d.y(); break;
      case Qt::Key_Right: along = d.x(), across = d.y(); break;
      case Qt::Key_Up: along = -d.y(), across = d.x(); break;
      case Qt::Key_Down: along = d.y(), across = d.x(); break;
      default: return false;
    }
    // Keys behind the start or level with it are no candidates, so focus never moves against the
    // arrow.
    if (along <= 0) continue;
    const bool horizontal = arrowKey == Qt::Key_Left || arrowKey == Qt::Key_Right;
    // Keys of one row overlap in height; off the row counts many times over.
    const bool inLine = horizontal ? box.top() <= start.y() && start.y() <= box.bottom()
                                   : box.left() <= start.x() && start.x() <= box.right();
    // The lowest score wins. With the right arrow, a key 40 px along and 4 px off in the same row
    // scores 40 + 4 = 44; one only 20 px along but 30 px off and out of the row scores 20 + 30 * 8
    // = 260.
    const long score = along + std::abs(across) * (inLine ? 1 : 8);
    if (!best || score < bestScore) {
      best = candidate;
      bestScore = score;
    }
  }
  if (best) best->setFocus(Qt::TabFocusReason);
  return true;
}

// The slot is taken without a test, so kMacroGButtonId has to stay one of kGButtonControlIds.
void KeyboardPicture::EditMacroKey() { OpenEditor(kMacroGButtonId, *EditedKeySlot(kMacroGButtonId), true); }

void KeyboardPicture::OpenEditor(int controlId, int slot, bool macroOnly) {
  if (!editor_) return;
  CPngButton* button = Button(controlId);
  // The button stays pressed while the editor is open, to show which key is being edited.
  if (button) button->setDown(true);
  editor_->OpenCompositeEditor(slot, controlId, macroOnly);
  // The picture may have gone with the window while the editor ran.
  if ((button = Button(controlId))) button->setDown(false);
}

void KeyboardPicture::Redraw(int page, int languageIndex) {
  const LangLookup lookup = LangTextsOf(languageIndex);
  const KeyNamer names = ShownKeyNames(languageIndex);
  // Held through the whole loop, so that all keys are drawn from one state of the configuration.
  const LockedImage working = workspace_.Working();
  for (const int id : ids_) {
    CPngButton* button = Button(id);
    const std::optional<int> slot = EditedKeySlot(id);
    // Buttons without a slot keep the caption and tooltip they have.
    if (!button || !slot) continue;
    const KeyCode code = GIndexOfButton(id) >= 0 ? CodeOfKeySlot(*slot) : CodeOfKeyButton(id);
    const KeyDescription description =
        DescribeKeyAction(workspace_, code, working->Record(page, *slot), lookup, names);
    const QString text = QString::fromStdString(description.text);
    button->setText(text);
    button->SetTooltip(text, true);
    button->SetExtraState(description.assigned, true);
  }
}

void KeyboardPicture::ApplyFlip(bool flipped) {
  std::vector<CPngButton*> fKeys;
  std::vector<CPngButton*> extraKeys;
  for (const int id : kFlipGovernedFKeys) {
    if (CPngButton* button = Button(id)) fKeys.push_back(button);
  }
  for (int i = 0; i < kExtraKeyCount; ++i) {
    // A skin that leaves a D key out keeps it at 1,1 and one pixel large.
    CPngButton* button = Button(kFirstExtraKeyId + i);
    if (!button) continue;
    // Such a placeholder is also kept out of extraKeys, so it can't count as covering an F key.
    if (button->geometry() == QRect(1, 1, 1, 1)) {
      button->hide();
    } else {
      extraKeys.push_back(button);
    }
  }
  // Compares places, not visibility, so the outcome doesn't depend on which group was shown
  // before.
  const auto overlaps = [](CPngButton* key, const std::vector<CPngButton*>& group) {
    return std::any_of(group.begin(), group.end(),
                       [key](CPngButton* other) { return other->geometry().intersects(key->geometry()); });
  };
  for (CPngButton* key : fKeys) {
    key->setEnabled(!flipped);
    // A key of the inactive group is hidden only where it shares its place with one of the other
    // group; elsewhere it stays visible but disabled.
    key->setVisible(!flipped || !overlaps(key, extraKeys));
  }
  for (CPngButton* key : extraKeys) {
    key->setEnabled(flipped);
    key->setVisible(flipped || !overlaps(key, fKeys));
  }
}

}  // namespace tolvaren
