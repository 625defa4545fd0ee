// The main window's texts in a language: the tooltips of its title-bar
// buttons and the captions and labels its skin table names.
#pragma once

namespace tolvaren {

class SkinControls;

void TranslateMainWindow(SkinControls& controls, int languageIndex);

}  // namespace tolvaren
