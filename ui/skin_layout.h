// Placing Qt controls from a skin file.
#pragma once

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <string_view>

#include "files/skin.h"

namespace tolvaren {

class CPngButton;
struct StateImages;

// Lets the skin readers of files/skin.h place any Qt widget.
class SkinWidget : public SkinControl {
 public:
  explicit SkinWidget(QWidget* widget) : widget_(widget) {}
  void SetSkinGeometry(const SkinRect& rect) override;
  void MoveSkinControl(int x, int y) override;

 private:
  QPointer<QWidget> widget_;
};

// An image button placed from `key`: its faces are cut from `images` (the
// window's shared state pictures) under its place; a key the skin leaves
// unused ("1,1,...") disables it.
SkinRect PlaceImageButton(CPngButton& button, const std::filesystem::path& ini,
                          std::string_view key, const StateImages& images,
                          std::string_view section = kSkinButtonSection);
// Any widget placed at the rectangle of `key`.
SkinRect PlaceWidget(QWidget& widget, const std::filesystem::path& ini, std::string_view key,
                     std::string_view section = kSkinButtonSection);
// Any widget moved to the corner of `key`, keeping its size.
SkinRect PlaceWidgetAt(QWidget& widget, const std::filesystem::path& ini, std::string_view key,
                       std::string_view section = kSkinButtonSection);
// An arrow button: placed at `key`, showing `image` in every state from the
// face offset of `faceKey` in [BUTTONINFO2].
SkinRect PlaceArrowButton(CPngButton& button, const std::filesystem::path& ini,
                          std::string_view key, std::string_view faceKey, const QImage* image);
// An image button placed at `key` with its faces cut from `images` at the
// face offset of the same key in [BUTTONINFO2]; unused ("1,1,..." in either
// section): disabled.
SkinRect PlaceSpriteButton(CPngButton& button, const std::filesystem::path& ini, std::string_view key,
                           const StateImages& images);

}  // namespace tolvaren
