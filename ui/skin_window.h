// Building a skinned window's controls from its control table and its skin.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <filesystem>
#include <future>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/skin_catalog.h"
#include "ui/state_images.h"

class QWidget;

namespace tolvaren {

class CBaseDialog;
class CPngButton;

// Pictures of a skin folder, loaded on first use and kept. A picture that is
// missing or cannot be decoded is an empty picture.
class SkinPictures {
 public:
  // `skinIni`: any skin file of the folder; names resolve beside it.
  explicit SkinPictures(std::filesystem::path skinIni) : skinIni_(std::move(skinIni)) {}
  // Decodes `fileNames` on another thread meanwhile; Get waits for them.
  void PrepareInBackground(std::vector<std::string> fileNames);
  const QImage* Get(const std::string& fileName);
  bool Has(const std::string& fileName) { return !Get(fileName)->isNull(); }

 private:
  std::filesystem::path skinIni_;
  std::map<std::string, QImage> pictures_;
  std::future<std::map<std::string, QImage>> preparing_;
};

// The picture files a window's table names for its picture controls.
std::vector<std::string> ControlPictureFiles(const SkinWindowTable& table);

// Which of the five state pictures to decode.
enum class StateSheets {
  kAll,
  // What a window's first frame shows: the normal picture, from which most
  // faces come, and the disabled and extra ones (checked or selected buttons).
  kFirstFrame,
  // Hover and pressed, which only the pointer (or a key press) brings up.
  kHoverAndPressed,
};

// Loads state pictures of a window class from picture files of its skin
// folder (see LoadStateImage); those `which` leaves out stay empty.
StateImages LoadStateImages(const CBaseDialog& window, const StateFiles& files, StateSheets which = StateSheets::kAll);

// The controls of one skinned window. `Build` creates every control of the
// window's table as a child of the window, gives it its control id and
// places it from the window's skin:
//   image buttons  CPngButton, faces cut from `faces`; "1,1" disables it;
//   labels         ColorStatic with the table's English text (the window
//                  replaces it with its language text);
//   pictures       CPngButton showing the table's picture file (SetPicture);
//   sliders, colour buttons  CBitmapSlider, CSkinColorBtn;
//   lists, edits, combo and check boxes  the Qt widgets of that kind.
// Alternative corners (SkinReader::kControlAt) create nothing: the window
// moves the control there with PlaceWidgetAt when it needs to. The arrow
// buttons start with the face of "DOWN_ARROW_LEFT1" / "DOWN_ARROW_RIGHT1".
//
// Controls of the kinds given as `later` are left out, for a window that
// shows them only on demand (they cost the most to make: edit fields, say):
// BuildLater makes them, in their place in the table's stacking and focus
// order, and until then Find answers nullptr for them.
class SkinControls {
 public:
  void Build(CBaseDialog& window, const SkinWindowTable& table, const StateImages& faces, SkinPictures& pictures,
             std::initializer_list<ControlKind> later = {});
  // Makes the controls Build left for later; false when none were left.
  bool BuildLater();

  // The control of an id, nullptr when the window has none.
  QWidget* Find(int id) const { return controls_.value(id); }
  template <class T>
  T* Get(int id) const {
    return qobject_cast<T*>(Find(id));
  }
  const QHash<int, QWidget*>& All() const { return controls_; }

 private:
  QWidget* Make(const SkinControlEntry& entry);

  QHash<int, QWidget*> controls_;
  CBaseDialog* window_ = nullptr;
  std::filesystem::path skinIni_;  // the window's skin file, read once per build
  const SkinWindowTable* table_ = nullptr;
  const StateImages* faces_ = nullptr;
  SkinPictures* pictures_ = nullptr;
  std::vector<const SkinControlEntry*> later_;
};

}  // namespace tolvaren
