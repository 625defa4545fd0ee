// The skin viewer: opens one skinned window from its skin, every control
// placed and inert, so that a skin can be checked without a keyboard.
#pragma once

#include <QString>

namespace tolvaren {

struct SkinViewerRequest {
  // "main", "profile" or "composite"; the composite editor's other pages as
  // "composite:macro", "composite:macro2", "composite:media", "composite:function".
  QString window;
  // When set, the window is drawn into this picture file and the viewer ends.
  QString screenshot;
};

// The window names the viewer knows, for usage texts.
QString SkinViewerWindows();

// Runs the viewer in the running QApplication; returns the exit status
// (2 for an unknown window name).
int RunSkinViewer(const SkinViewerRequest& request);

}  // namespace tolvaren
