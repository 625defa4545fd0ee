/*
 * Decodes a window's button faces in two background passes and gathers them in one set. ReadFiles
 * has to run first, since both passes load the files it names; ShowDecoding, FramePainted and
 * TakeLater then follow.
 */
#include "app/window_faces.h"

#include <QTimer>
#include <iterator>

#include "ui/base_dialog.h"
#include "ui/skin_window.h"

namespace tolvaren {

// A decode still under way is waited for: it reads the window's files.
WindowFaces::~WindowFaces() = default;

void WindowFaces::ReadFiles() {
  std::string* names[] = {&files_.normal, &files_.hover, &files_.pressed, &files_.disabled, &files_.extra};
  for (std::size_t i = 0; i < std::size(names); ++i)
    *names[i] = window_.SkinIni().GetString("SCREEN", kMainStateKeys[i], "");
}

bool WindowFaces::ShowDecoding(const std::function<void()>& show) {
  if (images_.Prepared() || files_.normal.empty()) return false;
  std::future<StateImages> first =
      std::async(std::launch::async, [this] { return LoadStateImages(window_, files_, StateSheets::kFirstFrame); });
  show();
  images_ = first.get();
  return true;
}

void WindowFaces::FramePainted() {
  // The zero delay lets the current paint return first. Several paints may queue several calls;
  // StartLater ignores the extra ones.
  if (images_.Prepared() && !laterTaken_ && !later_.valid()) QTimer::singleShot(0, &window_, [this] { StartLater(); });
}

void WindowFaces::StartLater() {
  if (!laterTaken_ && !later_.valid())
    later_ = std::async(std::launch::async,
                        [this] { return LoadStateImages(window_, files_, StateSheets::kHoverAndPressed); });
}

void WindowFaces::TakeLater() {
  if (laterTaken_ || !images_.Prepared()) return;
  StartLater();
  StateImages later = later_.get();
  images_.hover = std::move(later.hover);
  images_.pressed = std::move(later.pressed);
  // get() has left later_ invalid, so this flag alone keeps StartLater from decoding again.
  laterTaken_ = true;
}

}  // namespace tolvaren
