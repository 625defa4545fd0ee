/*
 * Joins the lighting controls of the skin to the controller, which holds the lighting state. A
 * user action copies the state, calls the controller, redraws what changed and hands the old and
 * new state to RecordStep for undo. The controller answers through the LightingView methods, and
 * Refresh redraws the whole panel from the state after a reload or an undo. While the code itself
 * changes a list, updating_ is set so that the list's signal isn't taken for a user's choice. A
 * timer steps the preview, whose tints go to the keys through parts_.keys.
 */
#include "app/lighting_panel.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <algorithm>
#include <array>
#include <memory>

#include "app/edit_history.h"
#include "config/lighting_modes.h"
#include "device/device_conversations.h"
#include "files/language.h"
#include "files/settings.h"
#include "files/text_keys.h"
#include "keys/key_buttons.h"
#include "ui/bitmap_slider.h"
#include "ui/control_ids.h"
#include "ui/png_button.h"
#include "ui/skin_catalog.h"
#include "ui/skin_color_btn.h"
#include "ui/skin_layout.h"
#include "ui/skin_window.h"

namespace tolvaren {
namespace {

// The preview's period, and the first step's delay after the switch goes on.
constexpr int kPreviewStepMs = 50;

// The controls of colour sets A and B.
constexpr int kColourAControls[] = {kIdColourBLabel, kIdColourBButton, kIdMulticolourBLabel, kIdMulticolourB};
constexpr int kColourBControls[] = {kIdColourALabel, kIdColourAButton, kIdMulticolourALabel, kIdMulticolourA};
// The mode list stands in this group, so a mode without brightness hides it for a moment;
// ShowModeControls shows it again after the groups.
constexpr int kBrightnessControls[] = {kIdModeList, kIdBrightnessLabel, kIdBrightnessSlider};
constexpr int kSpeedControls[] = {kIdSpeedLabel, kIdSpeedSlider};
constexpr int kDirectionControls[] = {kIdDirectionLabel, kIdDirectionLeft, kIdDirectionRight};
// The order is the stored value: red 0, yellow 1, green 2, blue 3. Connect passes the index to the
// controller, and ShowFourColour lists its pictures the same way.
constexpr int kFourColourControls[] = {kIdRed, kIdYellow, kIdGreen, kIdBlue};
constexpr int kPerKeyControls[] = {kIdUserColourLabel, kIdUserColourButton, kIdUserBaseColourLabel,
                                   kIdUserBaseColourButton, kIdUserToolLabel, kIdUserTool1, kIdUserTool2,
                                   kIdUserModeList};
// Red, green, blue: SetLanguageIndex pairs the names with the boxes by index.
constexpr int kRgbBoxes[] = {kIdRed8, kIdGreen8, kIdBlue8};

// The controls of each trait of a mode.
struct ModeGroup {
  std::span<const int> controls;
  bool (*shownFor)(const LightingModeTraits& traits);
};

// ShowModeControls goes through the groups in this order and sets each control's visibility
// outright, so for a control in two groups the later one would decide.
const ModeGroup kGroups[] = {
    {kBrightnessControls, [](const LightingModeTraits& t) { return t.brightness; }},
    {kSpeedControls, [](const LightingModeTraits& t) { return t.speed; }},
    {kDirectionControls, [](const LightingModeTraits& t) { return t.HasDirection(); }},
    {kColourAControls, [](const LightingModeTraits& t) { return t.colour == ColourSet::A; }},
    {kColourBControls, [](const LightingModeTraits& t) { return t.colour == ColourSet::B; }},
    {kFourColourControls, [](const LightingModeTraits& t) { return t.fourColour; }},
    {kPerKeyControls, [](const LightingModeTraits& t) { return t.perKeyColours; }},
};

bool ShowsPerKeyColours(int mode) { return TraitsOfMode(mode).perKeyColours; }

// The direction pictures of a mode: the first (value 255) and the second
// (value 0), each unselected and selected, and the skin corners they sit at.
struct DirectionLook {
  const char* first[2];
  const char* second[2];
  const char* corners[3];  // label, first, second
};

// Every kind gives a full set of pictures and corners, so ShowDirection needs no case of its own
// for a mode without a direction.
DirectionLook DirectionLookOf(DirectionKind kind) {
  if (kind == DirectionKind::UpDown)
    return {{"upup.bmp", "updown.bmp"},
            {"downup.bmp", "downdown.bmp"},
            {"CONTROL_BLFXStatic3", "CONTROL_BLFXLStaPic3", "CONTROL_BLFXRStaPic3"}};
  if (kind == DirectionKind::SpreadGather)
    return {{"kuosan.bmp", "kuosandown.bmp"},
            {"julong.bmp", "julongdown.bmp"},
            {"CONTROL_BLFXStatic", "CONTROL_BLFXLStaPic", "CONTROL_BLFXRStaPic"}};
  // Left and right sit on the second row, under the speed; a mode without a
  // direction keeps the hidden controls at the first.
  const bool row2 = kind == DirectionKind::LeftRight;
  return {{"leftup.bmp", "leftdown.bmp"},
          {"rightup.bmp", "rightdown.bmp"},
          {row2 ? "CONTROL_BLFXStatic2" : "CONTROL_BLFXStatic", row2 ? "CONTROL_BLFXLStaPic2" : "CONTROL_BLFXLStaPic",
           row2 ? "CONTROL_BLFXRStaPic2" : "CONTROL_BLFXRStaPic"}};
}

QColor ToQColor(Rgb c) { return QColor(c.red, c.green, c.blue); }
// The alpha value is dropped; the other channels of a QColor are 0..255 and fit a byte.
Rgb ToRgb(QColor c) {
  return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
          static_cast<std::uint8_t>(c.blue())};
}

const char* BoxPicture(bool on) { return on ? "sjsdown.bmp" : "sjsup.bmp"; }

}  // namespace

LightingPanel::LightingPanel(Parts parts, QObject* parent)
    : QObject(parent),
      parts_(parts),
      controller_(parts_.writes, static_cast<LightingView&>(*this)),
      random_(static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch())) {
  previewTimer_.setInterval(kPreviewStepMs);
  connect(&previewTimer_, &QTimer::timeout, this, &LightingPanel::StepPreview);
  // The ranges are set before Refresh puts the sliders at their positions.
  if (auto* slider = parts_.controls.Get<CBitmapSlider>(kIdBrightnessSlider)) slider->SetRange(0, kMaxLevel);
  if (auto* slider = parts_.controls.Get<CBitmapSlider>(kIdSpeedSlider)) slider->SetRange(0, kMaxLevel);
  Connect();
  Refresh();
}

void LightingPanel::SetPicture(int id, const std::string& file) {
  // A control the skin leaves out is passed over.
  if (auto* picture = parts_.controls.Get<CPngButton>(id)) picture->SetPicture(parts_.pictures.Get(file));
}

void LightingPanel::ShowSwitch(bool on) {
  SetPicture(kIdLightingSwitch, on ? "dengdown.bmp" : "dengup.bmp");
  // Checkable, so that assistive technology tells on from off.
  if (auto* button = parts_.controls.Get<CPngButton>(kIdLightingSwitch)) {
    button->setCheckable(true);
    // setChecked doesn't emit clicked, so showing the state can't switch the lighting again.
    button->setChecked(on);
  }
}

void LightingPanel::Connect() {
  const auto onClick = [this](int id, auto action) {
    if (auto* button = qobject_cast<QAbstractButton*>(parts_.controls.Find(id)))
      connect(button, &QAbstractButton::clicked, this, action);
  };
  onClick(kIdLightingSwitch, [this] {
    OnSwitchClicked();
    // The click toggled the button's checked state; what counts is whether the switch went.
    ShowSwitch(controller_.State().panelSwitch);
  });
  onClick(kIdDirectionLeft, [this] {
    // A copy from before the change: RecordStep compares it with the state afterwards and keeps it
    // for the undo.
    const LightingState before = controller_.State();
    controller_.SetDirection(true);
    ShowDirection();
    RecordStep(Field::Direction, before);
  });
  onClick(kIdDirectionRight, [this] {
    const LightingState before = controller_.State();
    controller_.SetDirection(false);
    ShowDirection();
    RecordStep(Field::Direction, before);
  });
  onClick(kIdMulticolourB, [this] { OnMulticolourClicked(false); });
  onClick(kIdMulticolourA, [this] { OnMulticolourClicked(true); });
  for (int i = 0; i < 4; ++i) {
    onClick(kFourColourControls[i], [this, i] {
      const LightingState before = controller_.State();
      controller_.SetFourColour(i);
      ShowFourColour();
      RecordStep(Field::FourColour, before);
    });
  }
  // Choosing a tool is no undo step; only the painting done with it is recorded.
  onClick(kIdUserTool1, [this] {
    controller_.ChangeTool(0);
    ShowTool();
  });
  onClick(kIdUserTool2, [this] {
    controller_.ChangeTool(1);
    ShowTool();
  });
  for (int id : {kIdBrightnessSlider, kIdSpeedSlider}) {
    if (auto* slider = parts_.controls.Get<CBitmapSlider>(id))
      connect(slider, &CBitmapSlider::SliderPos, this, &LightingPanel::OnSliderPos);
  }
  for (int id : {kIdColourBButton, kIdColourAButton, kIdUserColourButton, kIdUserBaseColourButton}) {
    if (auto* button = parts_.controls.Get<CSkinColorBtn>(id))
      connect(button, &CSkinColorBtn::ColorChanged, this, &LightingPanel::OnColourChosen);
  }
  if (auto* list = parts_.controls.Get<QComboBox>(kIdModeList)) {
    connect(list, &QComboBox::currentIndexChanged, this, [this](int position) {
      // Qt reports an index set by code just as one set by the user. Without this test a Refresh
      // would select the mode again and could record a step.
      if (!updating_) OnModeChosen(position);
    });
  }
  ConnectEditFields();
}

void LightingPanel::MakeEditFields() {
  // ShowModeControls calls this each time it runs with the switch on; the rest is done only when
  // BuildLater returns true.
  if (!parts_.controls.BuildLater()) return;
  ConnectEditFields();
  FillUserModeList();
  // Boxes made just now missed the earlier call, so the remembered language gives them their names
  // here.
  SetLanguageIndex(languageIndex_);
}

void LightingPanel::SetLanguageIndex(int index) {
  languageIndex_ = index;
  controller_.SetLanguageIndex(index);
  const TextKey* names[] = {&text::kRedBoxName, &text::kGreenBoxName, &text::kBlueBoxName};
  for (std::size_t i = 0; i < std::size(kRgbBoxes); ++i) {
    if (QWidget* box = parts_.controls.Find(kRgbBoxes[i]))
      box->setAccessibleName(QString::fromStdString(GetText(*names[i], index)));
  }
}

// Runs from Connect for the fields that exist by then, and from MakeEditFields for those made
// later; a field not found is passed over.
void LightingPanel::ConnectEditFields() {
  if (auto* list = parts_.controls.Get<QComboBox>(kIdUserModeList)) {
    connect(list, &QComboBox::currentIndexChanged, this, [this](int index) {
      // Clearing the list reports index -1, which names no user mode.
      if (updating_ || index < 0) return;
      controller_.SelectUserMode(index);
    });
    if (QLineEdit* edit = list->lineEdit()) {
      // textEdited comes only from typing, so a name put into the field by code doesn't return
      // here as a rename.
      connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        controller_.RenameUserMode(controller_.State().userMode, text.toStdString());
      });
    }
  }
  // The number boxes take 0..255: more is replaced by 255 at once.
  for (int id : kRgbBoxes) {
    if (auto* box = parts_.controls.Get<QLineEdit>(id)) {
      connect(box, &QLineEdit::textChanged, box, [box](const QString& text) {
        bool number = false;
        // Typing 300 gives 255. setText raises textChanged once more, but 255 passes the test and
        // the chain ends there. Text that is no number is left alone.
        if (text.toInt(&number) >= 256 && number) box->setText(QStringLiteral("255"));
      });
    }
  }
}

// --- user actions ---

void LightingPanel::OnSwitchClicked() { SetSwitch(!controller_.State().panelSwitch); }

void LightingPanel::SetSwitch(bool on) {
  // The same position again would only repeat the writes and the redraw.
  if (on == controller_.State().panelSwitch) return;
  // Only switching on can be refused, and the refusal comes before anything has changed.
  if (on && reselect_ && !reselect_()) return;
  controller_.SetPanelSwitch(on);
  WriteLightingSwitchSetting(on);
  ClearAllTints();
  // The tints are cleared first, because ShowKeyColors paints the stored colours on the keys and a
  // later clearing would wipe them.
  if (on && ShowsPerKeyColours(controller_.State().mode)) controller_.ShowKeyColors();
  if (auto* base = parts_.controls.Get<CSkinColorBtn>(kIdUserBaseColourButton))
    base->SetColor(ToQColor(controller_.State().baseColour));
  ShowSwitch(on);
  ShowModeControls();
  UpdatePreviewTimer();
}

void LightingPanel::OnModeChosen(int position) {
  // Taken before SelectMode, which replaces the mode this step has to return to.
  const LightingState before = controller_.State();
  ClearAllTints();
  controller_.SelectMode(position);  // restarts the preview, tints mode 20
  ShowModeControls();
  RecordStep(Field::Mode, before);
}

void LightingPanel::OnSliderPos(int controlId, int position) {
  const LightingState before = controller_.State();
  auto* slider = parts_.controls.Get<CBitmapSlider>(controlId);
  if (controlId == kIdBrightnessSlider) {
    controller_.SetBrightness(position);
    if (slider) slider->SetPicture(*parts_.pictures.Get(BrightnessSliderPicture(position)));
  } else {
    // The speed slider runs against the stored speed: speed 0 stands at kMaxLevel, and kMaxLevel
    // stands at 0. The controller gets the position, not the speed.
    controller_.SetSpeedSliderPosition(position);
    if (slider) slider->SetPicture(*parts_.pictures.Get(SpeedSliderPicture(position)));
  }
  // A drag is one step: its reports share the slider's gesture.
  RecordStep(controlId == kIdBrightnessSlider ? Field::Brightness : Field::Speed, before,
             slider ? slider->Gesture() : 0);
}

void LightingPanel::OnColourChosen(int controlId, QColor colour) {
  // An invalid colour means that none was chosen, and nothing changes.
  if (!colour.isValid()) return;
  const Rgb rgb = ToRgb(colour);
  switch (controlId) {
    case kIdColourBButton:
    case kIdColourAButton: {
      const LightingState before = controller_.State();
      if (controlId == kIdColourAButton) controller_.SetSecondMulticolour(false);
      controller_.SetColour(rgb);
      // The state holds one colour for both buttons, so the one not used has to follow.
      for (int id : {kIdColourBButton, kIdColourAButton})
        if (auto* button = parts_.controls.Get<CSkinColorBtn>(id)) button->SetColor(colour);
      ShowMulticolour();
      RecordStep(Field::Colour, before);
      break;
    }
    // The free colour and the base colour are set without an undo step.
    case kIdUserColourButton: controller_.ChangeFreeColor(rgb); break;
    case kIdUserBaseColourButton: controller_.ChangeBaseColor(rgb); break;
    default: break;
  }
}

void LightingPanel::OnMulticolourClicked(bool secondBox) {
  const LightingState before = controller_.State();
  const LightingState& state = controller_.State();
  if (secondBox) controller_.SetSecondMulticolour(!state.secondMulticolour);
  controller_.SetMulticolour(!state.multicolour);
  ShowMulticolour();
  RecordStep(Field::Multicolour, before);
}

bool LightingPanel::KeyClicked(int controlId) {
  if (!controller_.State().panelSwitch) return false;
  // The controller leaves the G keys' shared position unpainted.
  if (const std::optional<KeyPosition> key = KeyPositionOfControl(controlId)) {
    // Read before painting; afterwards the old entry is gone and the undo would have nothing to
    // restore.
    const KeyColourEntry before = controller_.KeyColour(*key);
    controller_.PaintKey(*key, controller_.State().tool);
    RecordPaint(*key, before);
  }
  return true;
}

// --- undo steps ---

namespace {

bool SameField(LightingStepField field, const LightingState& a, const LightingState& b) {
  switch (field) {
    case LightingStepField::Mode: return a.mode == b.mode;
    case LightingStepField::Brightness: return a.brightness == b.brightness;
    case LightingStepField::Speed: return a.speed == b.speed;
    case LightingStepField::Direction: return a.direction == b.direction;
    // Choosing a colour turns multicolour off, so both are compared: picking the same colour again
    // while multicolour was on is still a step.
    case LightingStepField::Colour: return a.colour == b.colour && a.multicolour == b.multicolour;
    case LightingStepField::Multicolour:
      return a.multicolour == b.multicolour && a.secondMulticolour == b.secondMulticolour;
    case LightingStepField::FourColour: return a.fourColour == b.fourColour;
  }
  return true;
}

const TextKey& StepName(LightingStepField field) {
  switch (field) {
    case LightingStepField::Mode: return text::kUndoStepLightingMode;
    case LightingStepField::Brightness: return text::kUndoStepBrightness;
    case LightingStepField::Speed: return text::kUndoStepSpeed;
    case LightingStepField::Direction: return text::kUndoStepDirection;
    case LightingStepField::Colour: return text::kUndoStepColour;
    case LightingStepField::Multicolour: return text::kUndoStepMulticolour;
    // Leaves the switch for the return below, so that every path gives a name.
    case LightingStepField::FourColour: break;
  }
  return text::kUndoStepFourColour;
}

}  // namespace

void LightingPanel::RecordStep(Field field, const LightingState& before, quint64 gesture) {
  const LightingState after = controller_.State();
  // Without a history, or when the action left its field as it was, nothing is recorded.
  if (!history_ || SameField(field, before, after)) return;
  // Both states are captured as copies, since the step may run long after the panel has moved on.
  // WriteField calls the controller directly, so an undo records no step of its own. The field and
  // the gesture let the reports of one drag count as one step.
  history_->PushImmediate(
      StepName(field), [this, field, before] { return WriteField(field, before); },
      [this, field, after] { return WriteField(field, after); }, static_cast<int>(field), gesture);
}

bool LightingPanel::WriteField(Field field, const LightingState& target) {
  // The values belong to the profile they were recorded in; with another one shown, nothing is
  // written and the step reports failure.
  if (controller_.State().profile != target.profile) return false;
  switch (field) {
    case Field::Mode:
      ClearAllTints();
      // SelectMode takes a position in the mode list, as the list itself reports it, so the stored
      // mode number is turned into one first.
      controller_.SelectMode(controller_.Modes().PositionOf(target.mode));
      break;
    case Field::Brightness: controller_.SetBrightness(target.brightness); break;
    // Turns the stored speed back into a slider position, the reverse of what the state keeps.
    case Field::Speed: controller_.SetSpeedSliderPosition(kMaxLevel - target.speed); break;
    case Field::Direction: controller_.SetDirection(target.direction == kDirectionFirst); break;
    case Field::Colour:
      // The colour turns multicolour off; a step back to multicolour turns it on again.
      controller_.SetSecondMulticolour(target.secondMulticolour);
      controller_.SetColour(target.colour);
      if (target.multicolour) controller_.SetMulticolour(true);
      break;
    case Field::Multicolour:
      // The two boxes are one field: a click on the second can change both values, so both are put
      // back.
      controller_.SetSecondMulticolour(target.secondMulticolour);
      controller_.SetMulticolour(target.multicolour);
      break;
    case Field::FourColour: controller_.SetFourColour(target.fourColour); break;
  }
  Refresh();
  return true;
}

void LightingPanel::RecordPaint(KeyPosition key, const KeyColourEntry& before) {
  const KeyColourEntry after = controller_.KeyColour(key);
  // Painting a key with the colour it has already, or one the controller leaves unpainted, makes
  // no step.
  if (!history_ || after == before) return;
  // Profile and user mode are fixed at the time of painting, so the undo reaches the entry that
  // was painted even when another user mode is chosen by then.
  const int profile = controller_.State().profile;
  const int userMode = controller_.State().userMode;
  const auto write = [this, profile, userMode, key](const KeyColourEntry& entry) {
    controller_.SetKeyColour(profile, userMode, key, entry);
    // The key's tint only where the panel shows the per-key colours.
    Refresh();
    return true;
  };
  history_->PushImmediate(text::kUndoStepKeyColour, [write, before] { return write(before); },
                          [write, after] { return write(after); });
}

// --- reload and refresh ---

void LightingPanel::Reload(bool afterKeyboardChange, std::function<void(int)> activeProfileRead) {
  // Shared by the job, which fills it, and the completion, which reads it; it lives until both
  // functions are gone.
  auto read = std::make_shared<DeviceState>();
  parts_.jobs.SubmitMerging(
      "lighting reload", GetText(text::kLightingSwitchLabel, 0),
      [read](JobContext& job) { return ReloadDeviceState(job.Commands(), *read); },
      [this, read, afterKeyboardChange, activeProfileRead = std::move(activeProfileRead)](const JobOutcome& outcome) {
        // A cancelled job changes nothing on the panel. Other ends go on, and so the active
        // profile is checked below before it is used.
        if (outcome.end == JobEnd::Cancelled) return;
        // The profile number is passed on only if the device information was read and the number
        // lies in 0..kOnboardProfileCount - 1. This comes before profileSource_ is asked, as its
        // answer may depend on it.
        if (const int active = read->info[device_info::ActiveProfile];
            activeProfileRead && read->infoRead && active >= 0 && active < kOnboardProfileCount)
          activeProfileRead(active);
        if (profileSource_) controller_.SetProfile(profileSource_());
        controller_.ApplyDeviceState(*read, afterKeyboardChange);
        if (!afterKeyboardChange && controller_.SupportsUserModes() && controller_.RecordRead(controller_.State().profile))
          controller_.FillUserModeList();
        controller_.BuildModeTable();
        // Comes last, because it draws from the state and looks up the mode's position in the
        // controller's table.
        Refresh();
      });
}

void LightingPanel::Refresh() {
  const LightingState& state = controller_.State();
  ShowLightingValues(state);
  ShowUserMode(state);
  // Set only after ShowUserMode, which clears the same flag when it ends. The flag doesn't nest,
  // so setting it earlier would leave the next lines unguarded.
  updating_ = true;
  if (auto* list = parts_.controls.Get<QComboBox>(kIdModeList)) {
    const int position = controller_.Modes().PositionOf(state.mode);
    // A mode missing from the list has a negative position; the list then keeps its selection.
    if (position >= 0) list->setCurrentIndex(position);
  }
  updating_ = false;
  ShowSwitch(state.panelSwitch);
  ClearAllTints();
  // Follows the clearing, which would otherwise take the per-key colours away again.
  if (state.panelSwitch && ShowsPerKeyColours(state.mode)) controller_.ShowKeyColors();
  ShowModeControls();
  UpdatePreviewTimer();
  emit valuesShown();
}

void LightingPanel::ShowModeControls() {
  const LightingState& state = controller_.State();
  // Goes first, so that fields made now are found by the loops below and get their visibility.
  if (state.panelSwitch) MakeEditFields();
  const LightingModeTraits traits = TraitsOfMode(state.mode);
  for (const ModeGroup& group : kGroups) {
    // With the switch off every group is hidden, whatever the mode.
    const bool shown = state.panelSwitch && group.shownFor(traits);
    for (int id : group.controls)
      if (QWidget* control = parts_.controls.Find(id)) control->setVisible(shown);
  }
  // The mode list stays while the switch is on, whatever mode it holds.
  if (QWidget* list = parts_.controls.Find(kIdModeList)) list->setVisible(state.panelSwitch);
  for (int id : kRgbBoxes)
    if (QWidget* box = parts_.controls.Find(id)) box->setVisible(state.panelSwitch);
  ShowDirection();
}

void LightingPanel::ShowDirection() {
  const LightingState& state = controller_.State();
  const DirectionLook look = DirectionLookOf(TraitsOfMode(state.mode).direction);
  const bool first = state.direction == kDirectionFirst;
  // The two pictures are opposites. For an up/down mode with the first direction stored, the left
  // control gets updown.bmp (selected) and the right one downup.bmp (unselected).
  SetPicture(kIdDirectionLeft, look.first[first ? 1 : 0]);
  SetPicture(kIdDirectionRight, look.second[first ? 0 : 1]);
  for (int i = 0; i < 3; ++i) {
    if (QWidget* control = parts_.controls.Find(kDirectionControls[i]))
      PlaceWidgetAt(*control, parts_.skinIni, look.corners[i]);
  }
}

void LightingPanel::ShowMulticolour() {
  const LightingState& state = controller_.State();
  SetPicture(kIdMulticolourB, BoxPicture(state.multicolour));
  SetPicture(kIdMulticolourA, BoxPicture(state.multicolour));
}

void LightingPanel::ShowFourColour() {
  // A stored choice above blue shows as red.
  const int stored = controller_.State().fourColour;
  // With blue at 3, a stored 4 becomes 0.
  const int choice = stored > kMaxFourColour ? 0 : stored;
  const char* pictures[4][2] = {
      {"hong.bmp", "hongok.bmp"}, {"huang.bmp", "huangok.bmp"}, {"lv.bmp", "lvok.bmp"}, {"lan.bmp", "lanok.bmp"}};
  for (int i = 0; i < 4; ++i) SetPicture(kFourColourControls[i], pictures[i][i == choice ? 1 : 0]);
}

void LightingPanel::ShowTool() {
  // Any tool other than 1 is shown as the first.
  const bool second = controller_.State().tool == 1;
  SetPicture(kIdUserTool1, second ? "user1up.bmp" : "user1down.bmp");
  SetPicture(kIdUserTool2, second ? "user2down.bmp" : "user2up.bmp");
}

// --- LightingView ---

void LightingPanel::ClearModeList() {
  updating_ = true;
  if (auto* list = parts_.controls.Get<QComboBox>(kIdModeList)) list->clear();
  updating_ = false;
}

void LightingPanel::AppendModeListItem(std::string_view name) {
  // The first item added to an empty combo box becomes the current one and raises the signal, so
  // appending is guarded too.
  updating_ = true;
  if (auto* list = parts_.controls.Get<QComboBox>(kIdModeList))
    list->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  updating_ = false;
}

void LightingPanel::SelectModeListItem(int position) {
  updating_ = true;
  if (auto* list = parts_.controls.Get<QComboBox>(kIdModeList)) list->setCurrentIndex(position);
  updating_ = false;
}

void LightingPanel::ShowUserModeNames(std::span<const std::string> names) {
  // Kept as a copy because the list may not exist yet; MakeEditFields fills it from here once it
  // is built.
  userModeNames_.assign(names.begin(), names.end());
  FillUserModeList();
}

void LightingPanel::FillUserModeList() {
  auto* list = parts_.controls.Get<QComboBox>(kIdUserModeList);
  if (!list) return;
  updating_ = true;
  list->clear();
  for (const std::string& name : userModeNames_) list->addItem(QString::fromStdString(name));
  // Clearing the list lost its selection, so the user mode of the state is chosen again.
  list->setCurrentIndex(controller_.State().userMode);
  updating_ = false;
}

void LightingPanel::ReplaceUserModeName(int index, std::string_view name) {
  // The copy is updated even when the list isn't there, so that a list filled later shows the new
  // name.
  if (index >= 0 && index < static_cast<int>(userModeNames_.size()))
    userModeNames_[static_cast<std::size_t>(index)] = std::string(name);
  auto* list = parts_.controls.Get<QComboBox>(kIdUserModeList);
  if (!list || index < 0 || index >= list->count()) return;
  updating_ = true;
  // The edit field keeps the text being typed (and its cursor).
  const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  list->setItemText(index, text);
  updating_ = false;
}

void LightingPanel::TintKey(KeyPosition key, Rgb colour) { parts_.keys.SetKeyTint(key, colour); }

void LightingPanel::ShowLightingValues(const LightingState& state) {
  if (auto* slider = parts_.controls.Get<CBitmapSlider>(kIdBrightnessSlider)) {
    slider->SetPos(state.brightness);
    slider->SetPicture(*parts_.pictures.Get(BrightnessSliderPicture(state.brightness)));
  }
  if (auto* slider = parts_.controls.Get<CBitmapSlider>(kIdSpeedSlider)) {
    const int position = kMaxLevel - state.speed;
    slider->SetPos(position);
    // A stored speed above kMaxLevel gives a negative position; the clamp keeps the choice of
    // picture within 0..kMaxLevel.
    slider->SetPicture(*parts_.pictures.Get(SpeedSliderPicture(std::clamp(position, 0, kMaxLevel))));
  }
  for (int id : {kIdColourBButton, kIdColourAButton})
    if (auto* button = parts_.controls.Get<CSkinColorBtn>(id)) button->SetColor(ToQColor(state.colour));
  SetPicture(kIdMulticolourB, BoxPicture(state.multicolour));
  SetPicture(kIdMulticolourA, BoxPicture(state.secondMulticolour));
  ShowFourColour();
  ShowDirection();
}

void LightingPanel::ShowUserMode(const LightingState& state) {
  updating_ = true;
  if (auto* list = parts_.controls.Get<QComboBox>(kIdUserModeList)) list->setCurrentIndex(state.userMode);
  updating_ = false;
  if (auto* button = parts_.controls.Get<CSkinColorBtn>(kIdUserBaseColourButton))
    button->SetColor(ToQColor(state.baseColour));
  if (auto* button = parts_.controls.Get<CSkinColorBtn>(kIdUserColourButton))
    button->SetColor(ToQColor(state.freeColour));
  ShowTool();
}

// The member hides the free function of the same name, hence the full qualification in the call;
// without it the member would call itself without end. The per-key colours come back afterwards,
// because the clearing removed them too.
void LightingPanel::RestartPreview() {
  ClearAllTints();
  ::tolvaren::RestartPreview(preview_);
  const LightingState& state = controller_.State();
  if (state.panelSwitch && ShowsPerKeyColours(state.mode)) controller_.ShowKeyColors();
}

// --- the preview ---

void LightingPanel::ClearAllTints() {
  // Painted keys of the per-key mode are not in the preview's tints: all go.
  for (int position = 0; position < kKeyPositionCount; ++position)
    parts_.keys.SetKeyTint(KeyPosition{position}, std::nullopt);
  // Has to match the bare keys: StepPreview sends only differences, and a tint remembered here but
  // gone from its key would not be sent again.
  preview_.tints = {};
}

void LightingPanel::SetWindowShown(bool shown) {
  windowShown_ = shown;
  UpdatePreviewTimer();
}

void LightingPanel::UpdatePreviewTimer() {
  const bool run = windowShown_ && controller_.State().panelSwitch;
  // A running timer is left alone, since start() would begin its interval anew and frequent
  // refreshes would hold the preview back.
  if (run && !previewTimer_.isActive()) previewTimer_.start();
  else if (!run) previewTimer_.stop();
}

void LightingPanel::StepPreview() {
  // A copy, because the step changes the tints in place and the comparison needs both sets.
  const PreviewTints before = preview_.tints;
  ::tolvaren::StepPreview(preview_, controller_.State(), random_);
  const auto changed = ChangedKeys(before, preview_.tints);
  // Only keys whose tint changed are touched. Every index below kPreviewKeyCount has to have a key
  // position, as the result is used without a test.
  for (std::size_t i = 0; i < kPreviewKeyCount; ++i)
    if (changed[i]) parts_.keys.SetKeyTint(*PreviewKeyPosition(i), preview_.tints[i]);
}

}  // namespace tolvaren

namespace tolvaren {

void SkinButtonTints::SetKeyTint(KeyPosition key, std::optional<Rgb> colour) {
  const QColor tint = colour ? ToQColor(*colour) : QColor();
  // One position can belong to several buttons, and all of them get the tint.
  for (int controlId : ControlIdsAt(key)) {
    auto* button = controls_.Get<CPngButton>(controlId);
    // A button that already has the tint is skipped. ClearAllTints goes over every position, so
    // this spares the keys that are bare anyway.
    if (button && button->Tint() != tint) button->SetTint(tint, kKeyTintStrength);
  }
}

}  // namespace tolvaren
