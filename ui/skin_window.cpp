/*
 * Turns a window's control table into child widgets and loads the pictures they show. State
 * pictures are decoded on worker threads into a StateImages; Build then makes the widgets and
 * gives the buttons addresses inside that object and inside the SkinPictures cache, so both must
 * outlive the buttons. BuildLater depends on the pointers Build stored and has to follow it.
 * FacesShownFrom reads back from the buttons which faces are on view, for
 * LoadShownFacesInBackground to decode alone and for Covers to compare later.
 */
#include "ui/skin_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>
#include <utility>

#include "files/skin.h"
#include "ui/base_dialog.h"
#include "ui/bitmap_slider.h"
#include "ui/color_static.h"
#include "ui/control_id.h"
#include "ui/png_button.h"
#include "ui/skin_color_btn.h"
#include "ui/skin_layout.h"

namespace tolvaren {

namespace {

QImage LoadSkinPicture(const std::filesystem::path& ini, const std::string& fileName) {
  QImage picture;
  const std::filesystem::path path = ResolveSkinPicture(ini, fileName);
  if (!path.empty()) picture.load(QString::fromStdString(path.string()));
  return picture;
}

}  // namespace

void SkinPictures::PrepareInBackground(std::vector<std::string> fileNames) {
  // Waits for a batch still running, so that its names drop out of the new one. With A and B under
  // way, a call for B and C blocks until both are in, then decodes only C.
  if (preparing_.valid()) pictures_.merge(preparing_.get());
  std::erase_if(fileNames, [this](const std::string& name) { return pictures_.contains(name); });
  if (fileNames.empty()) return;
  // The thread works on its own copies and returns a map; `pictures_` changes only in the calling
  // thread, so it needs no lock while one thread uses this object.
  preparing_ = std::async(std::launch::async, [ini = skinIni_, names = std::move(fileNames)] {
    std::map<std::string, QImage> decoded;
    for (const std::string& name : names) decoded.try_emplace(name, LoadSkinPicture(ini, name));
    return decoded;
  });
}

const QImage* SkinPictures::Get(const std::string& fileName) {
  // What is kept stays where it is: the controls hold pointers to it.
  if (preparing_.valid()) pictures_.merge(preparing_.get());
  auto it = pictures_.find(fileName);
  // A failed load is kept as a null picture, so the file is not tried again and the returned
  // pointer is never nullptr.
  if (it == pictures_.end()) it = pictures_.emplace(fileName, LoadSkinPicture(skinIni_, fileName)).first;
  return &it->second;
}

std::vector<std::string> ControlPictureFiles(const SkinWindowTable& table) {
  std::vector<std::string> files;
  for (const SkinControlEntry& c : table.controls) {
    // Keeps table order and names each file once: a, b, a gives a, b.
    if (c.kind == ControlKind::kPicture && !c.picture.empty() &&
        std::find(files.begin(), files.end(), c.picture) == files.end())
      files.push_back(c.picture);
  }
  return files;
}

namespace {

QString SkinPicturePath(const std::filesystem::path& ini, const std::string& name) {
  const std::filesystem::path path = ResolveSkinPicture(ini, name);
  return path.empty() ? QString() : QString::fromStdString(path.string());
}

QImage LoadSkinStateImage(const std::filesystem::path& ini, const std::string& name,
                          const std::shared_ptr<const PictureCache>& cache, PictureMemory* memory) {
  const QString path = SkinPicturePath(ini, name);
  return path.isEmpty() ? QImage() : LoadStateImage(path, cache.get(), memory);
}

QImage LoadSkinStateImageParts(const std::filesystem::path& ini, const std::string& name,
                               const std::vector<QRect>& parts, const std::shared_ptr<const PictureCache>& cache) {
  const QString path = SkinPicturePath(ini, name);
  return path.isEmpty() ? QImage() : LoadStateImageParts(path, parts, cache.get());
}

// `load` for each picture of `files` that `wanted` names, each on a thread of
// its own at low priority (the caller's thread takes the last one).
template <class Load>
std::future<StateImages> LoadInBackground(const CBaseDialog& window, const StateFiles& files,
                                          std::vector<std::string StateFiles::*> wanted, Load load) {
  // The window is read here, in the caller's thread; the worker gets copies and does not touch the
  // window.
  const std::filesystem::path ini = window.SkinFile().toStdString();
  return std::async(std::launch::async, [ini, files, wanted = std::move(wanted), load,
                                         cache = window.PictureCacheInUse()] {
    DecodeAtLowPriority();  // the threads started here inherit it
    // The two arrays are paired by index, so their orders must match.
    constexpr std::string StateFiles::* kNames[] = {&StateFiles::normal, &StateFiles::hover, &StateFiles::pressed,
                                                    &StateFiles::disabled, &StateFiles::extra};
    constexpr QImage StateImages::* kPictures[] = {&StateImages::normal, &StateImages::hover, &StateImages::pressed,
                                                   &StateImages::disabled, &StateImages::extra};
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      // A picture left out takes no thread and decodes nothing.
      if (std::find(wanted.begin(), wanted.end(), kNames[i]) != wanted.end()) chosen.push_back(i);
    }
    StateImages images;
    // The code below needs at least one entry: it steps to `i + 1` and calls back().
    if (chosen.empty()) return images;
    std::vector<std::future<QImage>> others;
    // The last chosen picture is left for this thread. For kAllButNormal `chosen` is 1, 2, 3, 4:
    // three threads load hover, pressed and disabled while this one loads extra, and future n
    // fills picture `chosen[n]`.
    for (auto i = chosen.begin(); i + 1 != chosen.end(); ++i)
      others.push_back(std::async(std::launch::async, load, ini, kNames[*i], files.*kNames[*i], cache));
    images.*kPictures[chosen.back()] = load(ini, kNames[chosen.back()], files.*kNames[chosen.back()], cache);
    for (std::size_t n = 0; n < others.size(); ++n) images.*kPictures[chosen[n]] = others[n].get();
    return images;
  });
}

}  // namespace

StateImages LoadStateImages(const CBaseDialog& window, const StateFiles& files) {
  return LoadStateImagesInBackground(window, files).get();
}

// Without a `memory` from the caller, one is made with a slice per wanted picture: five for kAll,
// one for kNormal, four for kAllButNormal. Slices fit only pictures of the window's present size;
// others are still decoded, but into different memory.
std::future<StateImages> LoadStateImagesInBackground(const CBaseDialog& window, const StateFiles& files,
                                                     StateSheets which, std::shared_ptr<PictureMemory> memory) {
  std::vector<std::string StateFiles::*> wanted;
  if (which != StateSheets::kAllButNormal) wanted.push_back(&StateFiles::normal);
  if (which != StateSheets::kNormal)
    wanted.insert(wanted.end(), {&StateFiles::hover, &StateFiles::pressed, &StateFiles::disabled, &StateFiles::extra});
  // The state pictures are the window's size.
  if (!memory) memory = std::make_shared<PictureMemory>(window.size(), static_cast<int>(wanted.size()));
  // The loader shares ownership of `memory`, which keeps it alive until the decoding is done, even
  // if the caller drops the future's source objects.
  return LoadInBackground(window, files, std::move(wanted),
                          [memory = std::move(memory)](const std::filesystem::path& ini, std::string StateFiles::*,
                                                       const std::string& name,
                                                       const std::shared_ptr<const PictureCache>& cache) {
                            return LoadSkinStateImage(ini, name, cache, memory.get());
                          });
}

// Rectangles must match exactly: a face lying inside a larger prepared one does not count. When
// `now` is empty the answer is true.
bool ShownFaces::Covers(const ShownFaces& now) const {
  const auto within = [](const std::vector<QRect>& shown, const std::vector<QRect>& prepared) {
    return std::all_of(shown.begin(), shown.end(), [&prepared](const QRect& face) {
      return std::find(prepared.begin(), prepared.end(), face) != prepared.end();
    });
  };
  return within(now.disabled, disabled) && within(now.extra, extra);
}

ShownFaces FacesShownFrom(const QWidget& window, const StateImages& faces) {
  ShownFaces shown;
  for (const CPngButton* button : window.findChildren<CPngButton*>()) {
    // Unlike a test of isVisible(), this keeps the buttons of a window that is not shown yet.
    if (button->isHidden()) continue;
    const QImage* picture = button->ShownPicture();
    // Compared by address: `faces` must be the very object the buttons were given, as a copy would
    // match nothing.
    if (picture == &faces.disabled) shown.disabled.push_back(button->FaceRect());
    else if (picture == &faces.extra) shown.extra.push_back(button->FaceRect());
  }
  return shown;
}

std::future<StateImages> LoadShownFacesInBackground(const CBaseDialog& window, const StateFiles& files,
                                                    ShownFaces shown) {
  return LoadInBackground(window, files, {&StateFiles::disabled, &StateFiles::extra},
                          [shown = std::move(shown)](const std::filesystem::path& ini,
                                                     std::string StateFiles::* which, const std::string& name,
                                                     const std::shared_ptr<const PictureCache>& cache) {
                            const auto& parts = which == &StateFiles::disabled ? shown.disabled : shown.extra;
                            return LoadSkinStateImageParts(ini, name, parts, cache);
                          });
}

void SkinControls::Build(CBaseDialog& window, const SkinWindowTable& table, const StateImages& faces,
                         SkinPictures& pictures, std::initializer_list<ControlKind> later) {
  window_ = &window;
  skinIni_ = window.SkinFile().toStdString();
  table_ = &table;
  faces_ = &faces;
  pictures_ = &pictures;
  for (const SkinControlEntry& c : table.controls) {
    if (c.reader == SkinReader::kControlAt) continue;
    if (std::find(later.begin(), later.end(), c.kind) != later.end()) {
      // Points into the table, which must stay unchanged until BuildLater has run.
      later_.push_back(&c);
      continue;
    }
    controls_.insert(c.id, Make(c));
  }
}

bool SkinControls::BuildLater() {
  if (later_.empty()) return false;
  skinIni_ = window_->SkinFile().toStdString();
  // Emptying `later_` first makes a second call return false instead of building twice.
  for (const SkinControlEntry* entry : std::exchange(later_, {})) {
    QWidget* control = Make(*entry);
    controls_.insert(entry->id, control);
    // Where Build would have put it: under the controls after it in the
    // table, and after the one before it when Tab moves the focus.
    const auto at = table_->controls.begin() + (entry - table_->controls.data());
    // Qt puts a new child on top of its siblings, so it is lowered beneath the nearest later entry
    // that has a control. With B and C left out of A, B, C, D, B goes under D, then C goes under D
    // too and so above B. Alternative corners are skipped, since their id can lead to a control
    // whose own entry is elsewhere.
    for (auto next = at + 1; next != table_->controls.end(); ++next) {
      if (QWidget* above = Find(next->id); above && next->reader != SkinReader::kControlAt) {
        control->stackUnder(above);
        break;
      }
    }
    // The reverse iterator starts at the entry just before this one and walks towards the table's
    // start.
    for (auto before = std::make_reverse_iterator(at); before != table_->controls.rend(); ++before) {
      if (QWidget* previous = Find(before->id);
          previous && before->reader != SkinReader::kControlAt && (previous->focusPolicy() & Qt::TabFocus)) {
        QWidget::setTabOrder(previous, control);
        break;
      }
    }
  }
  return true;
}

// The window owns the widget as its parent; the caller enters it in `controls_`. A new ControlKind
// needs a case here, because `control` is dereferenced after the switch.
QWidget* SkinControls::Make(const SkinControlEntry& c) {
  CBaseDialog& window = *window_;
  const std::filesystem::path& ini = skinIni_;
  QWidget* control = nullptr;
  switch (c.kind) {
    case ControlKind::kImageButton: {
      auto* button = new CPngButton(&window);
      button->setText(QString::fromStdString(c.caption));
      if (c.reader == SkinReader::kImageButton) {
        PlaceImageButton(*button, ini, c.key, *faces_);
      } else if (c.reader == SkinReader::kArrowButton) {
        const bool left = c.key == "LEFT_ARROW";
        PlaceArrowButton(*button, ini, c.key, left ? "DOWN_ARROW_LEFT1" : "DOWN_ARROW_RIGHT1", &faces_->normal);
      } else {
        PlaceWidget(*button, ini, c.key);
      }
      control = button;
      break;
    }
    case ControlKind::kPicture: {
      auto* picture = new CPngButton(&window);
      // Get may wait here for a background batch to finish.
      picture->SetPicture(pictures_->Get(c.picture));
      control = picture;
      break;
    }
    case ControlKind::kLabel: {
      auto* label = new ColorStatic(&window);
      label->setText(QString::fromStdString(c.caption));
      control = label;
      break;
    }
    case ControlKind::kSlider: control = new CBitmapSlider(&window); break;
    case ControlKind::kColorButton: control = new CSkinColorBtn(&window); break;
    case ControlKind::kComboBox: control = new QComboBox(&window); break;
    case ControlKind::kEditableComboBox: {
      auto* combo = new QComboBox(&window);
      combo->setEditable(true);
      control = combo;
      break;
    }
    case ControlKind::kEdit: control = new QLineEdit(&window); break;
    case ControlKind::kList: {
      auto* list = new QTreeWidget(&window);
      list->setRootIsDecorated(false);
      list->header()->setSectionsClickable(false);
      control = list;
      break;
    }
    case ControlKind::kCheckBox: control = new QCheckBox(&window); break;
  }
  // Image buttons were already placed in their case, by the reader their entry asks for.
  if (c.kind != ControlKind::kImageButton) PlaceWidget(*control, ini, c.key);
  SetControlId(control, c.id);
  control->setObjectName(QString::fromStdString(c.key));
  return control;
}

}  // namespace tolvaren
