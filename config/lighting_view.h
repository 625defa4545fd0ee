#pragma once
// What the lighting operations need from the lighting panel: the main window
// implements it with its widgets; tests fake it; NoLightingView serves
// programs without a panel.
#include <span>
#include <string>
#include <string_view>

#include "config/lighting_model.h"
#include "keys/key_buttons.h"

namespace tolvaren {

class LightingView {
 public:
  virtual ~LightingView() = default;

  // The lighting mode list: emptied, items appended one by one, an item selected.
  virtual void ClearModeList() = 0;
  virtual void AppendModeListItem(std::string_view name) = 0;
  virtual void SelectModeListItem(int position) = 0;

  // The user-mode list: all ten names anew, or one item replaced in place.
  virtual void ShowUserModeNames(std::span<const std::string> names) = 0;
  virtual void ReplaceUserModeName(int index, std::string_view name) = 0;

  // Paint the key buttons of the keyboard picture that show a position
  // (the G keys' position: all nine G buttons) with a colour.
  virtual void TintKey(KeyPosition key, Rgb colour) = 0;

  // Show the decoded lighting values of the state (brightness, speed,
  // direction, colours, flags, report rate, four-colour choice).
  virtual void ShowLightingValues(const LightingState& state) = 0;
  // Show the present user mode: its list item, tool and both colours.
  virtual void ShowUserMode(const LightingState& state) = 0;

  // The selected effect changed: the preview starts over.
  virtual void RestartPreview() = 0;
};

class NoLightingView final : public LightingView {
 public:
  void ClearModeList() override {}
  void AppendModeListItem(std::string_view) override {}
  void SelectModeListItem(int) override {}
  void ShowUserModeNames(std::span<const std::string>) override {}
  void ReplaceUserModeName(int, std::string_view) override {}
  void TintKey(KeyPosition, Rgb) override {}
  void ShowLightingValues(const LightingState&) override {}
  void ShowUserMode(const LightingState&) override {}
  void RestartPreview() override {}
};

}  // namespace tolvaren
