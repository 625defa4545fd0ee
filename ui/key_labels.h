// The names the windows show keys by: the label the user's keyboard layout
// gives a key (AZERTY's A where a US keycap says Q), else the key's name in
// the language. The one source of every shown key name: the key picture's
// captions and tooltips, the key editor's key field, and what is read from
// them (accessible names).
#pragma once

#include <QString>

#include "keys/key_code.h"
#include "keys/key_table.h"
#include "xkb/keyboard_layout.h"

namespace tolvaren {

// The layout the names follow: the desktop's, read once when first needed.
const KeyboardLayout& ShownKeyboardLayout();
// Replaces it (tests show a layout of their own).
void SetShownKeyboardLayout(KeyboardLayout layout);

// The shown name of a key, texts in `languageIndex`.
QString ShownKeyName(KeyCode code, int languageIndex);
// The same as a core KeyNamer, for descriptions built in the core.
KeyNamer ShownKeyNames(int languageIndex);
// The legend drawn on a key button's cap (by control id): the layout's
// label, else the cap's US legend (ui/skin_catalog.h KeyCapLegend).
QString ShownKeyLegend(int controlId);

}  // namespace tolvaren
