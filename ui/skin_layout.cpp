/*
 * Connects the skin readers of files/skin.h, which know only abstract controls, with Qt widgets.
 * Plain widgets are wrapped in a SkinWidget for the length of one call, and the reader sets their
 * geometry through it. Image buttons first receive their state pictures and are then passed to the
 * reader themselves. The pictures are handed over by address, so they should outlive the buttons.
 */
#include "ui/skin_layout.h"

#include <QAbstractButton>

#include "ui/png_button.h"
#include "ui/state_images.h"

namespace tolvaren {

// The QPointer turns null when Qt deletes the widget, so a late call does nothing.
void SkinWidget::SetSkinGeometry(const SkinRect& rect) {
  if (!widget_) return;
  widget_->setGeometry(rect.x, rect.y, rect.w, rect.h);
  // A button the skin parks at one pixel is neither a Tab stop nor offered
  // to a screen reader.
  if ((rect.w <= 1 || rect.h <= 1) && qobject_cast<QAbstractButton*>(widget_.data())) {
    widget_->setFocusPolicy(Qt::NoFocus);
    widget_->hide();
  }
}

void SkinWidget::MoveSkinControl(int x, int y) {
  if (!widget_) return;
  widget_->move(x, y);
  widget_->update();
}

SkinRect PlaceImageButton(CPngButton& button, const std::filesystem::path& ini,
                          std::string_view key, const StateImages& images,
                          std::string_view section) {
  button.SetStateImages(&images.normal, &images.hover, &images.pressed, &images.disabled,
                        &images.extra, false);
  // The reader takes the section before the key, the reverse of this function's own order. Both
  // are text, so the compiler may not notice a swap.
  return PlaceImageButton(static_cast<SkinImageButton&>(button), ini, section, key);
}

SkinRect PlaceWidget(QWidget& widget, const std::filesystem::path& ini, std::string_view key,
                     std::string_view section) {
  // The wrapper does not own the widget and may go away once the reader has placed it.
  SkinWidget control(&widget);
  return PlaceControl(control, ini, section, key);
}

SkinRect PlaceWidgetAt(QWidget& widget, const std::filesystem::path& ini, std::string_view key,
                       std::string_view section) {
  SkinWidget control(&widget);
  return PlaceControlAt(control, ini, section, key);
}

SkinRect PlaceArrowButton(CPngButton& button, const std::filesystem::path& ini,
                          std::string_view key, std::string_view faceKey, const QImage* image) {
  button.SetStateImages(image, image, image, image, image, false);
  return PlaceArrowButton(static_cast<SkinImageButton&>(button), ini, kSkinButtonSection, key,
                          kSkinArrowSection, faceKey);
}

SkinRect PlaceSpriteButton(CPngButton& button, const std::filesystem::path& ini, std::string_view key,
                           const StateImages& images) {
  button.SetStateImages(&images.normal, &images.hover, &images.pressed, &images.disabled, &images.extra, false);
  // The same key serves twice: in the button section for the place and in the arrow section for
  // the face offset.
  const SkinRect rect = PlaceArrowButton(static_cast<SkinImageButton&>(button), ini, kSkinButtonSection, key,
                                         kSkinArrowSection, key);
  // The returned rectangle tells only about the place, so the face entry is read once more to
  // learn whether the skin leaves it unused.
  if (rect.Unused() || ReadSkinRect(ini, kSkinArrowSection, key).Unused()) button.DisableSkinButton();
  return rect;
}

}  // namespace tolvaren
