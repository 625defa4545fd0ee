/*
 * Creates the controls of a skinned window from its table and loads the pictures they show.
 * SkinPictures keeps decoded pictures by file name and can decode a batch on another thread;
 * LoadStateImages loads the full-window pictures from which button faces are cut.
 * SkinControls::Build makes one widget per table entry but puts off the kinds the caller names,
 * and BuildLater makes those afterwards and fits them into the stacking and Tab order. Build keeps
 * the addresses of the window, table, faces and pictures, so these must live as long as the
 * controls are in use.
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

// Gives a null image when the name cannot be resolved or the file cannot be loaded; callers get no
// other sign of failure.
QImage LoadSkinPicture(const std::filesystem::path& ini, const std::string& fileName) {
  QImage picture;
  const std::filesystem::path path = ResolveSkinPicture(ini, fileName);
  if (!path.empty()) picture.load(QString::fromStdString(path.string()));
  return picture;
}

}  // namespace

void SkinPictures::PrepareInBackground(std::vector<std::string> fileNames) {
  // Waits for an earlier batch and takes over its pictures before a new one starts, as preparing_
  // can hold only one. The get() call leaves preparing_ invalid until it is assigned again.
  if (preparing_.valid()) pictures_.merge(preparing_.get());
  std::erase_if(fileNames, [this](const std::string& name) { return pictures_.contains(name); });
  if (fileNames.empty()) return;
  // The worker has its own copies of the ini path and names and fills a map of its own. It touches
  // no member, so pictures_ needs no lock.
  preparing_ = std::async(std::launch::async, [ini = skinIni_, names = std::move(fileNames)] {
    std::map<std::string, QImage> decoded;
    for (const std::string& name : names) decoded.try_emplace(name, LoadSkinPicture(ini, name));
    return decoded;
  });
}

// Waits for the whole running batch, even if the wanted picture is already kept. The result is
// never nullptr, but it may point to a null image.
const QImage* SkinPictures::Get(const std::string& fileName) {
  // What is kept stays where it is: the controls hold pointers to it.
  if (preparing_.valid()) pictures_.merge(preparing_.get());
  auto it = pictures_.find(fileName);
  // A picture that was not prepared is decoded here on the calling thread. A failed load is kept
  // too, so the file is not tried again.
  if (it == pictures_.end()) it = pictures_.emplace(fileName, LoadSkinPicture(skinIni_, fileName)).first;
  return &it->second;
}

// Lists each file once, in the order of first use: "sjsup.bmp" serves two entries of the main
// window but appears one time.
std::vector<std::string> ControlPictureFiles(const SkinWindowTable& table) {
  std::vector<std::string> files;
  for (const SkinControlEntry& c : table.controls) {
    if (c.kind == ControlKind::kPicture && !c.picture.empty() &&
        std::find(files.begin(), files.end(), c.picture) == files.end())
      files.push_back(c.picture);
  }
  return files;
}

// kFirstFrame loads normal, disabled and extra; kHoverAndPressed loads the other two; any other
// value loads all five. What is not loaded stays a null image, so the two halves can be loaded at
// different times.
StateImages LoadStateImages(const CBaseDialog& window, const StateFiles& files, StateSheets which) {
  const std::filesystem::path ini = window.SkinFile().toStdString();
  const auto load = [&ini](const std::string& name) {
    const std::filesystem::path path = ResolveSkinPicture(ini, name);
    return path.empty() ? QImage() : LoadStateImage(QString::fromStdString(path.string()));
  };
  StateImages images;
  if (which != StateSheets::kHoverAndPressed) {
    images.normal = load(files.normal);
    images.disabled = load(files.disabled);
    images.extra = load(files.extra);
  }
  if (which != StateSheets::kFirstFrame) {
    images.hover = load(files.hover);
    images.pressed = load(files.pressed);
  }
  return images;
}

void SkinControls::Build(CBaseDialog& window, const SkinWindowTable& table, const StateImages& faces,
                         SkinPictures& pictures, std::initializer_list<ControlKind> later) {
  window_ = &window;
  skinIni_ = window.SkinFile().toStdString();
  table_ = &table;
  faces_ = &faces;
  pictures_ = &pictures;
  for (const SkinControlEntry& c : table.controls) {
    // These entries share their id with a control that another entry creates, so a widget made
    // here would give one id two controls.
    if (c.reader == SkinReader::kControlAt) continue;
    if (std::find(later.begin(), later.end(), c.kind) != later.end()) {
      later_.push_back(&c);
      continue;
    }
    controls_.insert(c.id, Make(c));
  }
}

// Returns false when nothing was put off or all of it is already made, so it may be called
// repeatedly.
bool SkinControls::BuildLater() {
  if (later_.empty()) return false;
  skinIni_ = window_->SkinFile().toStdString();
  // The exchange empties later_ before the first widget is made, so no entry can be built twice.
  for (const SkinControlEntry* entry : std::exchange(later_, {})) {
    QWidget* control = Make(*entry);
    controls_.insert(entry->id, control);
    // Where Build would have put it: under the controls after it in the
    // table, and after the one before it when Tab moves the focus.
    const auto at = table_->controls.begin() + (entry - table_->controls.data());
    // A new child widget starts on top of its siblings. It is moved under the nearest following
    // entry that already has a control; entries not yet made are passed over. Corner entries are
    // skipped because their id finds a control that belongs elsewhere in the table.
    for (auto next = at + 1; next != table_->controls.end(); ++next) {
      if (QWidget* above = Find(next->id); above && next->reader != SkinReader::kControlAt) {
        control->stackUnder(above);
        break;
      }
    }
    // A reverse iterator made from at refers to the element before it, so the search starts with
    // the preceding entry and runs back to the first.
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

// Each widget gets the window as its parent, so Qt deletes it together with the window.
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
      } else if (c.reader == SkinReader::kSpriteButton) {
        PlaceSpriteButton(*button, ini, c.key, *faces_);
      } else if (c.reader == SkinReader::kArrowButton) {
        // Only this key selects the left face; any other arrow entry gets the right one.
        const bool left = c.key == "LEFT_ARROW";
        PlaceArrowButton(*button, ini, c.key, left ? "DOWN_ARROW_LEFT1" : "DOWN_ARROW_RIGHT1", &faces_->normal);
      } else {
        // Reached by image buttons read with kControl, such as the link buttons: they get a
        // rectangle but no faces.
        PlaceWidget(*button, ini, c.key);
      }
      control = button;
      break;
    }
    case ControlKind::kPicture: {
      auto* picture = new CPngButton(&window);
      // The button receives a pointer into the picture store, so the store must outlive it.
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
  // Image buttons were already placed in their case above, together with their faces.
  if (c.kind != ControlKind::kImageButton) PlaceWidget(*control, ini, c.key);
  SetControlId(control, c.id);
  control->setObjectName(QString::fromStdString(c.key));
  return control;
}

}  // namespace tolvaren
