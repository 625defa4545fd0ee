// The look of the standard Qt widgets that sit on the skinned windows.
#pragma once

#include <future>

class QApplication;

namespace tolvaren {

// Fusion style with a dark palette matching the skin's surfaces and accent.
void ApplyDarkTheme(QApplication& app);

// Loads the system's font configuration and list on another thread, for a
// start that shows a window at once: the first text laid out on this thread
// then finds them ready instead of reading them itself. The result must be
// waited for (or destroyed) before the application object goes.
std::future<void> PrepareFontsInBackground();

}  // namespace tolvaren
