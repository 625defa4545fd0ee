// Drawing the skin's pictures.
#pragma once

#include <QImage>
#include <QString>

class QPainter;

#include "tools/skingen/layout.h"

namespace tolvaren::skingen {

// kSunken serves a picture that is both the pressed and the disabled one.
enum class FaceState { kNormal, kHover, kPressed, kDisabled, kExtra, kSunken };

// What one full-window picture shows.
struct Scene {
  FaceState state = FaceState::kNormal;
  unsigned page = 0;             // composite editor page shown (0 = none)
  std::string selectedTab = {};  // key of the tab drawn selected
  bool lockedTabs = false;       // the editor opened for a macro only
  QString title = {};            // composite editor title
};

// The window as the background picture shows it (window size).
QImage PaintBackground(const WindowLayout& window, const Scene& scene);
// A state picture: the window with every face in the scene's state, moved
// one pixel up and left (a button shows its state pictures from one pixel up
// and left of its place), 100 pixels larger each way, arrow sprites in the
// margin.
QImage PaintStatePicture(const WindowLayout& window, const Scene& scene);
// Pure white outside the window's rounded outline.
QImage PaintMask(const WindowLayout& window);

// The lighting panel's pictures, by file name, sized to their controls.
QImage PaintLightingPicture(const QString& fileName, const WindowLayout& main);
// Tray icon 128, 141 or 142.
QImage PaintTrayIcon(int iconId);
// The program's icon and the profile files' icon on a painter of size by
// size pixels (a picture or an SVG).
void DrawApplicationIcon(QPainter& p, int size);
void DrawProfileFileIcon(QPainter& p, int size);

}  // namespace tolvaren::skingen
