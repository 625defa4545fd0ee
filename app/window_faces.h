// The main window's button faces, decoded the first time it is shown, so that
// a program that stays in the tray never holds them: the faces of the first
// frame decode on another thread while the window decodes its background, and
// hover and pressed once that frame is on the screen.
#pragma once

#include <functional>
#include <future>
#include <string>

#include "ui/skin_catalog.h"
#include "ui/state_images.h"

namespace tolvaren {

class CBaseDialog;

class WindowFaces {
 public:
  explicit WindowFaces(const CBaseDialog& window) : window_(window) {}
  ~WindowFaces();
  WindowFaces(const WindowFaces&) = delete;
  WindowFaces& operator=(const WindowFaces&) = delete;

  // The face files the skin's [SCREEN] section names.
  void ReadFiles();
  // The pictures the buttons cut their faces from; they keep pointing here.
  StateImages& Images() { return images_; }

  // Shows the window through `show` while the first frame's faces decode;
  // false (nothing done) when they are in already or the skin has none.
  bool ShowDecoding(const std::function<void()>& show);
  // A frame was painted: the hover and pressed faces start decoding after
  // the first.
  void FramePainted();
  // Waits for the hover and pressed faces and takes them in, before the
  // pointer or a key can bring one up.
  void TakeLater();

 private:
  void StartLater();

  const CBaseDialog& window_;
  StateFiles files_;
  StateImages images_;
  std::future<StateImages> later_;
  bool laterTaken_ = false;
};

}  // namespace tolvaren
