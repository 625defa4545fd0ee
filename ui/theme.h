// The look of the standard Qt widgets that sit on the skinned windows.
#pragma once

#include <future>

class QApplication;

namespace tolvaren {

// Fusion style with a dark palette matching the skin's surfaces and accent.
void ApplyDarkTheme(QApplication& app);

// Loads the system's font configuration and list, and the picture readers
// (the toolkit's image plugins), on another thread, for a start that shows a
// window at once: the first text laid out and the first picture read on this
// thread then find them ready instead of loading them themselves. The result
// must be waited for (or destroyed) before the application object goes.
std::future<void> PrepareToolkitInBackground();

}  // namespace tolvaren
