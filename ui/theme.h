// The look of the standard Qt widgets that sit on the skinned windows.
#pragma once

class QApplication;

namespace tolvaren {

// Fusion style with a dark palette matching the skin's surfaces and accent.
void ApplyDarkTheme(QApplication& app);

}  // namespace tolvaren
