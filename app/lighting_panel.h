// The lighting panel of the main window: the switch, the mode list, the
// sliders, direction, colour and per-key controls placed from the skin, and
// the live preview on the key buttons. Every change goes to the keyboard at
// once through the keyboard session's lighting writes; reads are jobs of the
// session's device job queue.
#pragma once

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/lighting_controller.h"
#include "config/lighting_preview.h"
#include "device/device_job_queue.h"

class QWidget;

namespace tolvaren {

class EditHistory;
class SkinControls;
class SkinPictures;

// How the panel reaches the key buttons of the keyboard picture.
class KeyTintPort {
 public:
  virtual ~KeyTintPort() = default;
  // The buttons showing the key position; no colour: the buttons' own look.
  virtual void SetKeyTint(KeyPosition key, std::optional<Rgb> colour) = 0;
};

// The key buttons of the window's skin, tinted at the preview's strength.
class SkinButtonTints final : public KeyTintPort {
 public:
  static constexpr int kKeyTintStrength = 50;
  explicit SkinButtonTints(SkinControls& controls) : controls_(controls) {}
  void SetKeyTint(KeyPosition key, std::optional<Rgb> colour) override;

 private:
  SkinControls& controls_;
};

// The values an edit of the panel changes, each its own kind of undo step.
enum class LightingStepField { Mode, Brightness, Speed, Direction, Colour, Multicolour, FourColour };

class LightingPanel final : public QObject, public LightingView {
  Q_OBJECT

 public:
  struct Parts {
    SkinControls& controls;
    SkinPictures& pictures;
    std::filesystem::path skinIni;  // where the alternative direction corners are read
    LightingDevice& writes;  // where the controller's writes go
    DeviceJobQueue& jobs;     // where the lighting is read
    KeyTintPort& keys;
  };
  explicit LightingPanel(Parts parts, QObject* parent = nullptr);

  // Re-selects the keyboard's active profile before the switch goes on
  // (dealing with open editors and unsent changes); false keeps it off.
  void SetProfileReselect(std::function<bool()> reselect) { reselect_ = std::move(reselect); }
  // The onboard profile whose lighting the panel shows and edits (the
  // pressed profile button), asked at every reload.
  void SetProfileSource(std::function<int()> source) { profileSource_ = std::move(source); }
  // Also names the colour number boxes, as they are made late.
  void SetLanguageIndex(int index);
  // Where the panel's edits become steps that can be undone (none: they are not kept).
  void SetHistory(EditHistory* history) { history_ = history; }

  // Reads the lighting on the job queue, then refreshes the panel.
  // `afterKeyboardChange`: the profile changed on the keyboard (see
  // LightingController::ReloadAfterKeyboardChange). `activeProfileRead`
  // hears the keyboard's active profile (0..2) from the same read, before
  // the panel is refreshed, when the read got it.
  void Reload(bool afterKeyboardChange, std::function<void(int)> activeProfileRead = {});
  // Shows what the controller holds.
  void Refresh();

  // A key button was clicked: true when the panel took the click (the
  // switch is on; it paints in the per-key mode, G keys never).
  bool KeyClicked(int controlId);
  // The window was shown or hidden (or minimised): the preview runs only
  // while it can be seen.
  void SetWindowShown(bool shown);
  // The switch, as the profile buttons turn it.
  void SetSwitch(bool on);

  // Writes the field's value of `target` and shows it, as an edit of the
  // panel would, but with no undo step (undo and redo make their writes
  // through it; so does the session bus). False when the panel shows another
  // profile now.
  bool WriteField(LightingStepField field, const LightingState& target);

  bool PreviewRunning() const { return previewTimer_.isActive(); }
  const LightingController& Controller() const { return controller_; }

  // --- LightingView ---
  void ClearModeList() override;
  void AppendModeListItem(std::string_view name) override;
  void SelectModeListItem(int position) override;
  void ShowUserModeNames(std::span<const std::string> names) override;
  void ReplaceUserModeName(int index, std::string_view name) override;
  void TintKey(KeyPosition key, Rgb colour) override;
  void ShowLightingValues(const LightingState& state) override;
  void ShowUserMode(const LightingState& state) override;
  void RestartPreview() override;

 signals:
  // What the panel shows was refreshed (a reload, a field written).
  void valuesShown();

 private:
  using Field = LightingStepField;

  // After an edit: what it changed of `field` since `before`, as one step.
  void RecordStep(Field field, const LightingState& before, quint64 gesture = 0);
  void RecordPaint(KeyPosition key, const KeyColourEntry& before);
  void Connect();
  // The edit fields are made when the switch first shows them.
  void MakeEditFields();
  void ConnectEditFields();
  void FillUserModeList();
  void OnSwitchClicked();
  void OnModeChosen(int position);
  void OnSliderPos(int controlId, int position);
  void OnColourChosen(int controlId, QColor colour);
  void OnMulticolourClicked(bool secondBox);
  void ShowModeControls();
  void ShowDirection();
  void ShowMulticolour();
  void ShowFourColour();
  void ShowTool();
  void ClearAllTints();
  void StepPreview();
  void UpdatePreviewTimer();
  // The switch's picture and checked state.
  void ShowSwitch(bool on);
  void SetPicture(int id, const std::string& file);

  Parts parts_;
  LightingController controller_;
  int languageIndex_ = 0;
  PreviewState preview_;
  SeededPreviewRandom random_;
  QTimer previewTimer_;  // kTimerLightingPreview
  std::function<bool()> reselect_;
  std::function<int()> profileSource_;
  std::vector<std::string> userModeNames_;  // as last shown, for a list made later
  bool windowShown_ = false;
  bool updating_ = false;  // the panel itself is setting its controls
  EditHistory* history_ = nullptr;
};

}  // namespace tolvaren
