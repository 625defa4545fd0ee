// The onboard-profile, report-rate and flip buttons of the main window: each
// group shows one button pressed (the extra face) and reports the user's
// choice; the main window decides what the choice does. To assistive
// technology the profile and report-rate rows are named groups of radio
// buttons, the pressed one checked.
#pragma once

#include <QObject>
#include <array>
#include <filesystem>
#include <memory>

#include "ui/control_ids.h"

namespace tolvaren {

class AccessibleButtonGroup;
class CPngButton;
class SkinControls;
struct StateImages;

inline constexpr std::array<int, 3> kOnboardProfileButtonIds = {kIdOnboardProfile1, kIdOnboardProfile2,
                                                                kIdOnboardProfile3};
inline constexpr std::array<int, 4> kReportRateButtonIds = {kIdReportRate1, kIdReportRate2, kIdReportRate3,
                                                            kIdReportRate4};

class ProfileBar : public QObject {
  Q_OBJECT

 public:
  // `skinIni` and `faces`: where the arrows take their faces from.
  ProfileBar(const SkinControls& controls, std::filesystem::path skinIni, const StateImages& faces,
             QObject* parent = nullptr);
  ~ProfileBar() override;

  // The groups' names in the language of that index.
  void Translate(int languageIndex);

  // Profile p's button pressed, the other two not; nothing for p outside 0..2.
  void ShowActiveProfile(int profile);
  // Rate r's button pressed (the last one for anything above it).
  void ShowReportRate(int rate);
  // The flip picture's face and the arrows for the flip setting.
  void ShowFlip(bool flipped);

  // The pressed button's index, -1 when none is.
  int PressedProfile() const;
  int PressedReportRate() const;

 signals:
  void profileChosen(int profile);
  void reportRateChosen(int rate);
  void flipToggled();

 private:
  template <std::size_t N>
  void ShowPressed(const std::array<int, N>& ids, int index);
  template <std::size_t N>
  int Pressed(const std::array<int, N>& ids) const;
  template <std::size_t N>
  std::unique_ptr<AccessibleButtonGroup> MakeGroup(const std::array<int, N>& ids);

  const SkinControls& controls_;
  std::filesystem::path skinIni_;
  const StateImages& faces_;
  std::unique_ptr<AccessibleButtonGroup> profileGroup_;
  std::unique_ptr<AccessibleButtonGroup> reportRateGroup_;
};

}  // namespace tolvaren
