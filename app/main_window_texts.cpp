#include "app/main_window_texts.h"

#include <utility>

#include "files/language.h"
#include "files/text_keys.h"
#include "ui/color_static.h"
#include "ui/control_ids.h"
#include "ui/png_button.h"
#include "ui/skin_catalog.h"
#include "ui/skin_window.h"

namespace tolvaren {

void TranslateMainWindow(SkinControls& controls, int languageIndex) {
  const auto text = [languageIndex](const TextKey& key) { return QString::fromStdString(GetText(key, languageIndex)); };
  const std::pair<int, const TextKey*> tips[] = {
      {kIdMinimize, &text::kMinimizeButtonTip}, {kIdMenu, &text::kMenuButtonTip}, {kIdClose, &text::kCloseButtonTip}};
  for (const auto& [id, key] : tips) {
    if (auto* button = controls.Get<CPngButton>(id)) button->SetTooltip(text(*key), true);
  }
  // Captions and labels, each from the section its control names.
  for (const SkinControlEntry& control : MainWindowSkin().controls) {
    if (control.reader == SkinReader::kControlAt) continue;
    const bool hasText = !control.captionText.key.empty();
    const QString caption = hasText ? text(control.captionText) : QString::fromStdString(control.caption);
    if (auto* label = qobject_cast<ColorStatic*>(controls.Find(control.id))) {
      label->setText(caption);
    } else if (auto* button = qobject_cast<CPngButton*>(controls.Find(control.id)); button && hasText) {
      button->setText(caption);
      SetCaptionLook(*button, CaptionLook::MainWindow);
    }
  }
}

}  // namespace tolvaren
