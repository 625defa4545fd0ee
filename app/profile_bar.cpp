/*
 * Ties three sets of skin buttons to signals and shows the state it is told. A click only emits a
 * signal; the pressed face changes when the owner calls a Show method. The pressed state is kept
 * in the buttons themselves, as their extra state, and PressedProfile and PressedReportRate read
 * it back from there. Buttons are looked up by id at each use, and one the skin lacks is passed
 * over.
 */
#include "app/profile_bar.h"

#include <algorithm>

#include "config/lighting_model.h"
#include "files/language.h"
#include "files/text_keys.h"
#include "ui/accessible_group.h"
#include "ui/png_button.h"
#include "ui/skin_layout.h"
#include "ui/state_images.h"
#include "ui/skin_window.h"

namespace tolvaren {

ProfileBar::ProfileBar(const SkinControls& controls, std::filesystem::path skinIni, const StateImages& faces,
                       QObject* parent)
    : QObject(parent), controls_(controls), skinIni_(std::move(skinIni)), faces_(faces) {
  const auto onClick = [this](int id, auto action) {
    if (auto* button = controls_.Get<CPngButton>(id)) connect(button, &QAbstractButton::clicked, this, action);
  };
  for (int p = 0; p < int(kOnboardProfileButtonIds.size()); ++p)
    onClick(kOnboardProfileButtonIds[std::size_t(p)], [this, p] { emit profileChosen(p); });
  for (int r = 0; r < int(kReportRateButtonIds.size()); ++r)
    onClick(kReportRateButtonIds[std::size_t(r)], [this, r] { emit reportRateChosen(r); });
  // The flip picture (1129) takes no clicks.
  onClick(kIdFlip1, [this] { emit flipToggled(); });
  onClick(kIdFlip2, [this] { emit flipToggled(); });
  profileGroup_ = MakeGroup(kOnboardProfileButtonIds);
  reportRateGroup_ = MakeGroup(kReportRateButtonIds);
}

ProfileBar::~ProfileBar() = default;

template <std::size_t N>
std::unique_ptr<AccessibleButtonGroup> ProfileBar::MakeGroup(const std::array<int, N>& ids) {
  // Holds one entry for each id, null where the skin has no such button, so that a place in the
  // vector stays the index in ids.
  std::vector<QAbstractButton*> buttons;
  for (int id : ids) {
    auto* button = controls_.Get<CPngButton>(id);
    // Checkable, so that assistive technology tells which one of the row is
    // chosen; the checked one is the pressed one, whatever a click does.
    if (button) {
      button->setCheckable(true);
      button->SetCheckedByOwner(true);
    }
    buttons.push_back(button);
  }
  return std::make_unique<AccessibleButtonGroup>(buttons);
}

void ProfileBar::Translate(int languageIndex) {
  const auto text = [languageIndex](const TextKey& key) { return QString::fromStdString(GetText(key, languageIndex)); };
  profileGroup_->SetName(text(text::kProfileGroupName));
  reportRateGroup_->SetName(text(text::kReportRateGroupName));
}

template <std::size_t N>
void ProfileBar::ShowPressed(const std::array<int, N>& ids, int index) {
  // Goes through the whole row, so the button pressed before is released in the same pass. An
  // index that matches no place would release them all.
  for (int i = 0; i < int(N); ++i) {
    if (auto* button = controls_.Get<CPngButton>(ids[std::size_t(i)])) {
      button->SetExtraState(i == index, true);
      button->setChecked(i == index);
    }
  }
}

template <std::size_t N>
int ProfileBar::Pressed(const std::array<int, N>& ids) const {
  // The first button with its extra state set gives the index; the checked state is not consulted.
  for (int i = 0; i < int(N); ++i) {
    const auto* button = controls_.Get<CPngButton>(ids[std::size_t(i)]);
    if (button && button->ExtraState()) return i;
  }
  return -1;
}

void ProfileBar::ShowActiveProfile(int profile) {
  // An unknown profile such as -1 leaves the row as it is; passed on, it would release every
  // button.
  if (profile < 0 || profile >= int(kOnboardProfileButtonIds.size())) return;
  ShowPressed(kOnboardProfileButtonIds, profile);
}

// A negative rate presses the first button.
void ProfileBar::ShowReportRate(int rate) { ShowPressed(kReportRateButtonIds, std::clamp(rate, 0, kMaxReportRate)); }

void ProfileBar::ShowFlip(bool flipped) {
  // The flip picture shows its second face set while flipped.
  if (auto* picture = controls_.Get<CPngButton>(kIdFlip0)) picture->SetExtraState(flipped, true);
  // The arrows point at the group that is editable.
  if (auto* left = controls_.Get<CPngButton>(kIdLeftArrow))
    PlaceArrowButton(*left, skinIni_, "LEFT_ARROW", flipped ? "UP_ARROW_LEFT1" : "DOWN_ARROW_LEFT1", &faces_.normal);
  // Each arrow is placed anew from its own skin section, on every call and whether or not the
  // setting changed.
  if (auto* right = controls_.Get<CPngButton>(kIdRightArrow))
    PlaceArrowButton(*right, skinIni_, "RIGHT_ARROW", flipped ? "UP_ARROW_RIGHT1" : "DOWN_ARROW_RIGHT1",
                     &faces_.normal);
}

int ProfileBar::PressedProfile() const { return Pressed(kOnboardProfileButtonIds); }
int ProfileBar::PressedReportRate() const { return Pressed(kReportRateButtonIds); }

}  // namespace tolvaren
