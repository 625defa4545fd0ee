/*
 * Puts the texts of one language on the main window's controls, which are looked up by id and
 * passed over when the skin has none. Tooltips and fixed accessible names come from tables here,
 * while captions follow the skin's own control entries. The accessible names of sliders and colour
 * buttons are copied from label texts, so that pass has to stay after the captions.
 */
#include "app/main_window_texts.h"

#include <QWidget>
#include <utility>

#include "files/language.h"
#include "files/text_keys.h"
#include "keys/key_buttons.h"
#include "ui/color_static.h"
#include "ui/control_ids.h"
#include "ui/png_button.h"
#include "ui/skin_catalog.h"
#include "ui/skin_window.h"

namespace tolvaren {

void TranslateMainWindow(SkinControls& controls, int languageIndex) {
  // The tables below hold pointers to text keys and not finished strings; each text is looked up
  // here when it is applied.
  const auto text = [languageIndex](const TextKey& key) { return QString::fromStdString(GetText(key, languageIndex)); };
  const std::pair<int, const TextKey*> tips[] = {
      {kIdMinimize, &text::kMinimizeButtonTip}, {kIdMenu, &text::kMenuButtonTip}, {kIdClose, &text::kCloseButtonTip}};
  for (const auto& [id, key] : tips) {
    if (auto* button = controls.Get<CPngButton>(id)) button->SetTooltip(text(*key), true);
  }
  // Names for assistive technology of the picture buttons that show no
  // caption of their own.
  const std::pair<int, const TextKey*> names[] = {
      {kIdProfileButton, &text::kProfileLibraryName}, {kIdReportRate1, &text::kReportRate1Name},
      {kIdReportRate2, &text::kReportRate2Name},      {kIdReportRate3, &text::kReportRate3Name},
      {kIdReportRate4, &text::kReportRate4Name},      {kIdLightingSwitch, &text::kLightingSwitchName},
      {kIdLeftArrow, &text::kPreviousPageName},       {kIdRightArrow, &text::kNextPageName},
      {kIdFlip0, &text::kFlipSettingName},            {kIdFlip1, &text::kFlipOnName},
      {kIdFlip2, &text::kFlipOffName},                {kIdWebsiteLink, &text::kWebsiteName},
      {kIdNetworkLink, &text::kCommunityName},        {kIdFacebookLink, &text::kMessagesName},
      {kIdTwitterLink, &text::kShareName},            {kIdHelp, &text::kHelpName},
      {kIdVersion, &text::kVersionName},              {kIdCapsLockLight, &text::kCapsLockLightName},
      {kIdNumLockLight, &text::kNumLockLightName},    {kIdScrollLockLight, &text::kScrollLockLightName},
      {kIdBankLight, &text::kBankLightName},          {kIdDirectionLeft, &text::kDirectionLeftName},
      {kIdDirectionRight, &text::kDirectionRightName},
  };
  for (const auto& [id, key] : names) {
    if (QWidget* control = controls.Find(id)) control->setAccessibleName(text(*key));
  }
  for (const KeyButton& key : KeyButtons()) {
    if (key.code != 0) continue;  // Fn: the one key button without a key code, and without a caption
    if (QWidget* fn = controls.Find(key.controlId)) fn->setAccessibleName(text(text::kFnKeyName));
  }
  // The lights only show the keyboard's state: no Tab stops.
  for (int id : {kIdCapsLockLight, kIdNumLockLight, kIdScrollLockLight, kIdBankLight}) {
    // NoFocus rules out focus by mouse click as well as by Tab.
    if (QWidget* light = controls.Find(id)) light->setFocusPolicy(Qt::NoFocus);
  }
  // Captions and labels, each from the section its control names.
  for (const SkinControlEntry& control : MainWindowSkin().controls) {
    if (control.reader == SkinReader::kControlAt) continue;
    const bool hasText = !control.captionText.key.empty();
    // An entry without a text key falls back to the literal caption from the skin, which is then
    // the same in every language.
    const QString caption = hasText ? text(control.captionText) : QString::fromStdString(control.caption);
    // Both casts give null for a missing control, so such an entry falls through without effect. A
    // label takes its caption in either case, even an empty one, but a button is touched only when
    // the entry has a text key: with an empty key and the caption "X", a label shows "X" and a
    // button keeps what it had.
    if (auto* label = qobject_cast<ColorStatic*>(controls.Find(control.id))) {
      label->setText(caption);
    } else if (auto* button = qobject_cast<CPngButton*>(controls.Find(control.id)); button && hasText) {
      button->setText(caption);
      SetCaptionLook(*button, CaptionLook::MainWindow);
    }
  }
  // The sliders and colour buttons are named by the labels beside them.
  const std::pair<int, int> labelled[] = {
      {kIdBrightnessSlider, kIdBrightnessLabel},         {kIdSpeedSlider, kIdSpeedLabel},
      {kIdColourAButton, kIdColourALabel},               {kIdColourBButton, kIdColourBLabel},
      {kIdUserColourButton, kIdUserColourLabel},         {kIdUserBaseColourButton, kIdUserBaseColourLabel},
      {kIdUnusedColourButton, kIdUnusedColourLabel},     {kIdMulticolourA, kIdMulticolourALabel},
      {kIdMulticolourB, kIdMulticolourBLabel},
  };
  for (const auto& [controlId, labelId] : labelled) {
    QWidget* control = controls.Find(controlId);
    // Reads the text the caption loop has just set; run earlier, this would copy the label's
    // previous text. If either the control or its label is missing, the accessible name stays as
    // it was.
    const auto* label = qobject_cast<ColorStatic*>(controls.Find(labelId));
    if (control && label) control->setAccessibleName(label->text());
  }
}

}  // namespace tolvaren
