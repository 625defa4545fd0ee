#include "ui/key_labels.h"

#include <memory>
#include <mutex>

#include "keys/evdev_keys.h"
#include "keys/key_buttons.h"
#include "ui/skin_catalog.h"

namespace tolvaren {
namespace {

std::mutex layoutLock;
std::shared_ptr<const KeyboardLayout> shownLayout;

std::shared_ptr<const KeyboardLayout> Layout() {
  const std::lock_guard lock(layoutLock);
  if (!shownLayout) shownLayout = std::make_shared<const KeyboardLayout>(KeyboardLayout::OfDesktop());
  return shownLayout;
}

std::optional<std::string> LayoutLabel(const KeyboardLayout& layout, KeyCode code) {
  const unsigned evdev = code == key::kNone ? 0 : EvdevKeyOfCode(code);
  return evdev == 0 ? std::nullopt : layout.LabelOfEvdevKey(evdev);
}

std::string NameIn(const KeyboardLayout& layout, KeyCode code, const LangLookup& lookup) {
  if (std::optional<std::string> label = LayoutLabel(layout, code)) return std::move(*label);
  return NameOfCode(code, lookup);
}

}  // namespace

const KeyboardLayout& ShownKeyboardLayout() { return *Layout(); }

void SetShownKeyboardLayout(KeyboardLayout layout) {
  const std::lock_guard lock(layoutLock);
  shownLayout = std::make_shared<const KeyboardLayout>(std::move(layout));
}

QString ShownKeyName(KeyCode code, int languageIndex) {
  return QString::fromStdString(NameIn(*Layout(), code, LangTextsOf(languageIndex)));
}

KeyNamer ShownKeyNames(int languageIndex) {
  return [layout = Layout(), lookup = LangTextsOf(languageIndex)](KeyCode code) {
    return NameIn(*layout, code, lookup);
  };
}

QString ShownKeyLegend(int controlId) {
  const std::optional<std::string> label = LayoutLabel(*Layout(), CodeOfKeyButton(controlId));
  return QString::fromStdString(label ? *label : KeyCapLegend(controlId));
}

}  // namespace tolvaren
