/*
 * Builds the tables that say which controls each skinned window takes from its ini file, and names
 * the picture files that go with them. Small builder functions fill one entry each, and the window
 * functions gather these into lists that are made once and then handed out by reference. The order
 * inside a list matters: SkinControls::Build creates widgets in that order, so a later entry lies
 * above an earlier one. SkinControls also keeps the addresses of tables and entries, so a list
 * must not change once it has been handed out. The rest turns positions, frames and control ids
 * into file names and key legends.
 */
#include "ui/skin_catalog.h"

#include "files/skin.h"
#include "keys/key_buttons.h"
#include "keys/key_table.h"
#include "ui/control_ids.h"

namespace tolvaren {
namespace {

using R = SkinReader;
using K = ControlKind;

// Leaves caption and picture empty, so the face cut from the state pictures carries the whole
// look, and leaves pages at kAllPages.
SkinControlEntry Button(int id, std::string key) {
  return {id, std::move(key), R::kImageButton, K::kImageButton};
}
// The entry carries both the language key and the English text. SkinControls::Make puts only the
// English text on the widget, so a translated caption has to be set after the controls are built.
SkinControlEntry Captioned(int id, std::string key, const TextKey& text, std::string english) {
  return {id, std::move(key), R::kImageButton, K::kImageButton, text, std::move(english)};
}
// Reads its key as a plain rectangle (kControl), because a label has no faces to cut from the
// state pictures.
SkinControlEntry Label(int id, std::string key, const TextKey& text, std::string english) {
  return {id, std::move(key), R::kControl, K::kLabel, text, std::move(english)};
}
// A label whose text is the same in every language.
SkinControlEntry FixedLabel(int id, std::string key, std::string caption) {
  // The empty braces stand for captionText, so that the caption lands in the member after it.
  return {id, std::move(key), R::kControl, K::kLabel, {}, std::move(caption)};
}
// The two empty braces skip captionText and caption so that the file name lands in picture. These
// initialisers go by position: a change to the member order of SkinControlEntry has to be repeated
// in each builder here.
SkinControlEntry Picture(int id, std::string key, std::string file) {
  return {id, std::move(key), R::kControl, K::kPicture, {}, {}, std::move(file)};
}
// For widgets that get neither text nor picture from the table; the caller chooses the kind, and
// the key gives only the rectangle.
SkinControlEntry Placed(int id, std::string key, ControlKind kind) {
  return {id, std::move(key), R::kControl, kind};
}
// Names another corner for a control that a different entry creates under the same id.
// SkinControls::Build skips kControlAt entries, so the kLabel kind given here never creates a
// label.
SkinControlEntry Corner(int id, std::string key) {
  return {id, std::move(key), R::kControlAt, K::kLabel};
}

// The list order is the stacking order of the main window, and BuildLater also uses it to find the
// neighbours of a control that is made late. Move an entry only if it may lie above or below its
// new neighbours.
std::vector<SkinControlEntry> MainControls() {
  std::vector<SkinControlEntry> c;
  // The array counts from 0 and the skin keys from 1: n = 1 takes element 0 with "FUNC_G1", and n
  // = 9 takes element 8 with "FUNC_G9". The id array therefore needs at least nine elements.
  for (int n = 1; n <= 9; ++n) {
    c.push_back(Button(kGButtonControlIds[static_cast<std::size_t>(n - 1)],
                       "FUNC_G" + std::to_string(n)));
  }
  for (const KeyButton& key : KeyButtons()) {
    // The Fn button has a skin key of its own and does not go through the row lookup that the
    // other keys use.
    if (key.controlId == kFnControlId) {
      c.push_back(Button(key.controlId, "KEY_FN"));
    } else {
      // The skin key depends on the row of the key's code. A code without a row falls back to row
      // 0, so each key button still gets an entry.
      c.push_back(Button(key.controlId, KeyButtonSkinKey(RowOfCode(key.code).value_or(0))));
    }
  }
  // After the keys, so that they lie above F1..F4 where they share a place.
  for (int i = 0; i < kExtraKeyCount; ++i) {
    // i = 0 gives kFirstExtraKeyId with "KEY_D1". KeyCapLegend counts the same way, so a change to
    // this numbering has to be made there too.
    c.push_back({kFirstExtraKeyId + i, "KEY_D" + std::to_string(i + 1), R::kSpriteButton, K::kImageButton});
  }
  // The direction label and its two arrows occur three times under the same ids. The Label and
  // Picture entries create the widgets, while the Corner entries only record other places for
  // them, so these repeated ids are intended.
  c.insert(c.end(), {
      Button(kIdWebsiteLink, "ORIVEL_LINK"),
      Button(kIdVersion, "ORIVEL_VER"),
      Button(kIdProfileButton, "FUNC_PROFILES"),
      Captioned(kIdMacroButton, "FUNC_MACRO", text::kMacrosButton, "Macro"),
      Captioned(kIdOk, "CONTROL_OK", text::kOkButton, "OK"),
      Captioned(kIdCancel, "CONTROL_CANCEL", text::kCancelButton, "Cancel"),
      Button(kIdHelp, "CONTROL_HELP"),
      Button(kIdClose, "CONTROL_CLOSE"),
      Button(kIdMinimize, "CONTROL_MINIMIZE"),
      Button(kIdMenu, "CONTROL_MENU"),
      Captioned(kIdApply, "CONTROL2_APPLY", text::kApplyButton, "Apply"),
      Button(kIdCapsLockLight, "LOCK_CAPS"),
      Button(kIdNumLockLight, "LOCK_NUM"),
      Button(kIdScrollLockLight, "LOCK_SCROLL"),
      Button(kIdBankLight, "LOCK_AB"),
      Button(kIdFlip0, "FLIP_0"),
      Button(kIdFlip1, "FLIP_1"),
      Button(kIdFlip2, "FLIP_2"),
      Captioned(kIdOnboardProfile1, "FUNC_PROFILE1", text::kProfile1, "Profile 1"),
      Captioned(kIdOnboardProfile2, "FUNC_PROFILE2", text::kProfile2, "Profile 2"),
      Captioned(kIdOnboardProfile3, "FUNC_PROFILE3", text::kProfile3, "Profile 3"),
      Captioned(kIdDefault, "FUNC_DEFAULT", text::kDefaultButton, "Default"),
      // The profile menu button, hidden in the window template: not in this skin.
      Button(kIdProfileSwitch, "FUNC_SWITCH"),
      Button(kIdReportRate1, "FUNC_REPORT1"),
      Button(kIdReportRate2, "FUNC_REPORT2"),
      Button(kIdReportRate3, "FUNC_REPORT3"),
      Button(kIdReportRate4, "FUNC_REPORT4"),
      {kIdLeftArrow, "LEFT_ARROW", R::kArrowButton, K::kImageButton},
      {kIdRightArrow, "RIGHT_ARROW", R::kArrowButton, K::kImageButton},

      Placed(kIdRed8, "COLOR_R", K::kEdit),
      Placed(kIdGreen8, "COLOR_G", K::kEdit),
      Placed(kIdBlue8, "COLOR_B", K::kEdit),
      FixedLabel(kIdRgbLabel, "CONTROL_RGBStatic", "RGB"),
      Label(kIdReportRateLabel, "CONTROL_UsbStatic", text::kLightingReportRate, "Report rate"),
      Label(kIdLightingLabel, "CONTROL_DengStatic", text::kLightingSwitchLabel, "Lighting"),
      Picture(kIdLightingSwitch, "CONTROL_DengStaPic", "dengdown.bmp"),
      Placed(kIdModeList, "CONTROL_XGcombox", K::kComboBox),
      Picture(kIdBusyIndicator, "CONTROL_JDTStatic", "jdt1.bmp"),
      Label(kIdBrightnessLabel, "CONTROL_LightStatic", text::kLightingBrightness, "Brightness"),
      Placed(kIdBrightnessSlider, "CONTROL_LightSlider", K::kSlider),
      Label(kIdSpeedLabel, "CONTROL_SpeedStatic", text::kLightingSpeed, "Speed"),
      Placed(kIdSpeedSlider, "CONTROL_SpeedSlider", K::kSlider),
      Label(kIdDirectionLabel, "CONTROL_BLFXStatic", text::kLightingDirection, "Direction"),
      Picture(kIdDirectionLeft, "CONTROL_BLFXLStaPic", "leftdown.bmp"),
      Picture(kIdDirectionRight, "CONTROL_BLFXRStaPic", "rightup.bmp"),
      Corner(kIdDirectionLabel, "CONTROL_BLFXStatic2"),
      Corner(kIdDirectionLeft, "CONTROL_BLFXLStaPic2"),
      Corner(kIdDirectionRight, "CONTROL_BLFXRStaPic2"),
      Corner(kIdDirectionLabel, "CONTROL_BLFXStatic3"),
      Corner(kIdDirectionLeft, "CONTROL_BLFXLStaPic3"),
      Corner(kIdDirectionRight, "CONTROL_BLFXRStaPic3"),
      // Colour set B shares its place with colour set A: no mode shows both.
      Label(kIdColourALabel, "CONTROL_FYYSStatic", text::kLightingColour, "Colour"),
      Placed(kIdColourAButton, "CONTROL_FYYSButton", K::kColorButton),
      Label(kIdMulticolourALabel, "CONTROL_FYSJSStatic", text::kLightingMulticolour, "Multicolour"),
      Picture(kIdMulticolourA, "CONTROL_FYSJSStaPic", "sjsup.bmp"),
      Label(kIdColourBLabel, "CONTROL_HXysStatic", text::kLightingColour, "Colour"),
      Placed(kIdColourBButton, "CONTROL_HXysButton", K::kColorButton),
      Label(kIdMulticolourBLabel, "CONTROL_HXsjsStatic", text::kLightingMulticolour, "Multicolour"),
      Picture(kIdMulticolourB, "CONTROL_HXsjsStaPic", "sjsup.bmp"),
      Picture(kIdRed, "CONTROL_HONGPIC", "hongok.bmp"),
      Picture(kIdYellow, "CONTROL_HUANGPIC", "huang.bmp"),
      Picture(kIdGreen, "CONTROL_LVPIC", "lv.bmp"),
      Picture(kIdBlue, "CONTROL_LANPIC", "lan.bmp"),
      Label(kIdUserColourLabel, "CONTROL_USERysStatic", text::kLightingColour, "Colour"),
      Placed(kIdUserColourButton, "CONTROL_USERysButton", K::kColorButton),
      Label(kIdUserBaseColourLabel, "CONTROL_USERjsStatic", text::kLightingBaseColour, "Base colour"),
      Placed(kIdUserBaseColourButton, "CONTROL_USERjsButton", K::kColorButton),
      Label(kIdUserToolLabel, "CONTROL_USERgjStatic", text::kLightingTool, "Tool"),
      Picture(kIdUserTool1, "CONTROL_USERgjStaPic1", "user1down.bmp"),
      Picture(kIdUserTool2, "CONTROL_USERgjStaPic2", "user2up.bmp"),
      Placed(kIdUserModeList, "CONTROL_umCombo", K::kEditableComboBox),
      Placed(kIdNetworkLink, "CONTROL_Network", K::kImageButton),
      Placed(kIdFacebookLink, "CONTROL_Facebook", K::kImageButton),
      Placed(kIdTwitterLink, "CONTROL_twitter", K::kImageButton),
      // Controls of the window that are never shown and carry no function.
      Placed(kIdUnusedColourLabel, "CONTROL_JTysStatic", K::kLabel),
      Placed(kIdUnusedColourButton, "CONTROL_JTysButton", K::kColorButton),
      Placed(kIdUnusedFirst, "CONTROL_FYCFStatic", K::kLabel),
      Placed(kIdUnusedFirst + 1, "CONTROL_FYdjcfStatic", K::kLabel),
      Placed(kIdUnusedFirst + 2, "CONTROL_FYggcfStatc", K::kLabel),
      Placed(kIdUnusedFirst + 3, "CONTROL_FYdjcfStaPic", K::kLabel),
      Placed(kIdUnusedFirst + 4, "CONTROL_FYggcfStaPic", K::kLabel),
      Placed(kIdUnusedFirst + 5, "CONTROL_TSysStatic", K::kLabel),
      Placed(kIdUnusedFirst + 6, "CONTROL_TSysButton", K::kColorButton),
      Placed(kIdUnusedFirst + 7, "CONTROL_TSsjsStatic", K::kLabel),
      Placed(kIdUnusedFirst + 8, "CONTROL_TSsjsStaPic", K::kLabel),
      Placed(kIdUnusedFirst + 9, "CONTROL_CDysStatic", K::kLabel),
      Placed(kIdUnusedFirst + 10, "CONTROL_CDysButton", K::kColorButton),
      Placed(kIdUnusedFirst + 11, "CONTROL_CDsjsStatic", K::kLabel),
      Placed(kIdUnusedFirst + 12, "CONTROL_CDsjsStaPic", K::kLabel),
  });
  // n = 1 gives the id kIdColourSwatchFirst with "Color1.bmp", and n = 8 gives
  // kIdColourSwatchFirst + 7 with "Color8.bmp". LightingPictureFiles builds the same file names,
  // so both loops must keep the same range.
  for (int n = 1; n <= 8; ++n) {
    c.push_back(Picture(kIdColourSwatchFirst - 1 + n, "CONTROL_Color" + std::to_string(n),
                        "Color" + std::to_string(n) + ".bmp"));
  }
  return c;
}

// Ids may repeat between windows: kIdOk and kIdCancel stand in the other two tables as well. Here
// they have no caption, so their text has to come from the pictures.
std::vector<SkinControlEntry> ProfileControls() {
  return {
      Button(kIdOk, "CONTROL_OK"),
      Button(kIdCancel, "CONTROL_CANCEL"),
      Button(kIdProfileAdd, "FUNC_ADD"),
      Button(kIdProfileLoad, "FUNC_LOAD"),
      Button(kIdProfileDelete, "FUNC_DELETE"),
      Button(kIdProfileApply, "CONTROL2_APPLY"),
      Placed(kIdProfileList, "PROGRAM_LIST", K::kList),
  };
}

// Works on its own copy of the entry, so it can wrap any builder call directly. An entry that is
// not wrapped keeps pages at 0, which means every page and not none.
SkinControlEntry OnPage(SkinControlEntry table, unsigned pages) {
  table.pages = pages;
  return table;
}

// The page buttons, OK, Cancel and the other entries without OnPage stay on all pages. The wrapped
// ones belong to the pages in their bit set.
std::vector<SkinControlEntry> CompositeControls() {
  // 1 | 4 | 8 = 13, which is each page bit except kMacroPage (2). It lets a single hint entry
  // serve three pages.
  constexpr unsigned kNotMacro = kKeyPage | kMediaPage | kFunctionPage;
  // The mask stands first in the list, so it is created first and the controls after it lie above
  // it.
  SkinControlEntry mask = Button(kIdEditorMask, "CONTROL_MASK");
  return {
      mask,
      Button(kIdEditorTitle, "CONTROL_TITLE"),
      Button(kIdOnScreenKeyboard, "CONTROL_OSK"),
      Button(kIdClearKey, "CONTROL_CLEAR"),
      Captioned(kIdKeyPage, "CONTROL_KEY", text::kKeyPageButton, "Key"),
      Captioned(kIdMacroPage, "CONTROL_MACRO", text::kMacroPageButton, "Macro"),
      Captioned(kIdMediaPage, "CONTROL_MEDIA", text::kMediaPageButton, "Media"),
      Captioned(kIdFunctionPage, "CONTROL_FUNCTION", text::kFunctionPageButton, "Function"),
      Captioned(kIdOk, "CONTROL_OK", text::kKeyEditorOk, "OK"),
      Captioned(kIdCancel, "CONTROL_CANCEL", text::kKeyEditorCancel, "Cancel"),
      OnPage(Button(kIdMacroAdd, "FUNC_MACRO_ADD"), kMacroPage),
      OnPage(Button(kIdMacroDelete, "FUNC_MACRO_DELETE"), kMacroPage),
      OnPage(Captioned(kIdMacroRecord, "FUNC_MACRO_RECORD", text::kMacroRecordButton, "Record"), kMacroPage),
      OnPage(Captioned(kIdStepDelete, "FUNC_MACRO_DELETE2", text::kMacroDeleteStep, "Delete"), kMacroPage),
      OnPage(Captioned(kIdStepsClear, "FUNC_MACRO_CLEAR", text::kMacroClearSteps, "Clear"), kMacroPage),
      OnPage(Captioned(kIdStepToTop, "FUNC_MACRO_UP_TOP", text::kMacroStepToTop, "Top"), kMacroPage),
      OnPage(Captioned(kIdStepUp, "FUNC_MACRO_UP", text::kMacroStepUp, "Up"), kMacroPage),
      OnPage(Captioned(kIdStepDown, "FUNC_MACRO_DOWN", text::kMacroStepDown, "Down"), kMacroPage),
      OnPage(Captioned(kIdStepToBottom, "FUNC_MACRO_DOWN_BOTTOM", text::kMacroStepToBottom, "Bottom"), kMacroPage),
      OnPage(Placed(kIdRecordPauses, "FUNC_MACRO_RECORD_DELAY", K::kCheckBox), kMacroPage),
      OnPage(Label(kIdRecordPausesLabel, "FUNC_MACRO_RECORD_DELAY2", text::kRecordPausesLabel, "Record delays"),
             kMacroPage),
      OnPage(Placed(kIdMacroList, "FUNC_MACRO_LIST", K::kEditableComboBox), kMacroPage),
      OnPage(Placed(kIdMacroSteps, "FUNC_MACRO_LIST2", K::kList), kMacroPage),
      OnPage(Placed(kIdMacroCycles, "FUNC_MACRO_CYCLES", K::kEdit), kMacroPage),
      OnPage(Label(kIdMacroCyclesLabel, "FUNC_MACRO_CYCLES_PROMPT", text::kMacroRepeatCountLabel, "Cycles"),
             kMacroPage),
      OnPage(Label(kIdMacroNameLabel, "MARCO_NAME_SETTING", text::kMacroNameLabel, "Macro"),
             kMacroPage),
      OnPage(Label(kIdPageHint, "KEY_SETTING", text::kKeyPageHint, "Key setting"), kNotMacro),
      OnPage(Label(kIdKeyPageHint, "TISHI_SINGLE_STATIC", text::kPressAKeyLabel, "Press a key"),
             kKeyPage),
      OnPage(Label(kIdMediaPageHint, "MEDIA_SETTING_TISHI", text::kMediaPageHint, "Media key"),
             kMediaPage),
      OnPage(Label(kIdFunctionPageHint, "FUNCTION_KEY_SETTING_TISHI", text::kFunctionPageHint, "Function"),
             kFunctionPage),
      OnPage(Placed(kIdKeyInput, "FUNC_KEY_INPUT", K::kEdit), kKeyPage),
      OnPage(Placed(kIdMediaList, "FUNC_MEDIA_SELECT", K::kComboBox), kMediaPage),
      OnPage(Placed(kIdFunctionList, "FUNC_FUNCTION_SELECT", K::kComboBox), kFunctionPage),
      OnPage(Placed(kIdKeyboardChoice, "FUNC_KEY_RADIO_KB", K::kCheckBox), kKeyPage),
      OnPage(Label(kIdKeyboardChoiceLabel, "FUNC_KEY_RADIO_KB_STATIC", text::kKeyboardKeyChoice, "Keyboard"),
             kKeyPage),
      OnPage(Placed(kIdMouseChoice, "FUNC_KEY_RADIO_MOU", K::kCheckBox), kKeyPage),
      OnPage(Label(kIdMouseChoiceLabel, "FUNC_KEY_RADIO_MOU_STATIC", text::kMouseActionChoice, "Mouse"),
             kKeyPage),
      OnPage(Placed(kIdMouseActionList, "FUNC_KEY_COMBO_MOU", K::kComboBox), kKeyPage),
  };
}

// "macro" with withDisabled gives macro_normal.jpg, macro_over.jpg, macro_down.jpg,
// macro_disable.jpg and again macro_down.jpg for the extra state. Without withDisabled the pressed
// picture also serves as the disabled one, so no name is left empty.
StateFiles PageFiles(const std::string& page, bool withDisabled) {
  const std::string prefix = page + "_";
  return {prefix + "normal.jpg", prefix + "over.jpg", prefix + "down.jpg",
          withDisabled ? prefix + "disable.jpg" : prefix + "down.jpg", prefix + "down.jpg"};
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference and pointers to its entries. The name and ini file are views of string literals, which
// last just as long.
const SkinWindowTable& MainWindowSkin() {
  static const SkinWindowTable table{kMainDialogId, "main", "Main.ini", MainControls()};
  return table;
}

const SkinWindowTable& ProfileWindowSkin() {
  static const SkinWindowTable table{kProfileDialogId, "profile", "Profile.ini", ProfileControls()};
  return table;
}

const SkinWindowTable& CompositeWindowSkin() {
  static const SkinWindowTable table{kCompositeDialogId, "composite", "Composite.ini", CompositeControls()};
  return table;
}

// The name must match exactly, including case: "Main" gives nullptr. The result points to a static
// table, so the caller must not delete it.
const SkinWindowTable* SkinWindowByName(std::string_view name) {
  // The braces call all three functions before the loop starts, so the first lookup builds all
  // three tables, whichever name is asked for.
  for (const SkinWindowTable* table : {&MainWindowSkin(), &ProfileWindowSkin(), &CompositeWindowSkin()}) {
    if (table->name == name) return table;
  }
  return nullptr;
}

// The extra state repeats the normal picture here, whereas PageFiles repeats the pressed one.
StateFiles ProfileStateFiles() {
  return {"Profile_normal.jpg", "Profile_over.jpg", "Profile_down.jpg", "Profile_down.jpg",
          "Profile_normal.jpg"};
}

// "macro" and "macro2" share kMacroPage and so show the same controls. The page bit alone cannot
// tell them apart; only the name can.
const std::vector<CompositePage>& CompositePages() {
  static const std::vector<CompositePage> pages = {
      {"key", kKeyPage, PageFiles("key", false)},
      {"macro", kMacroPage, PageFiles("macro", true)},
      {"macro2", kMacroPage, PageFiles("macro2", true)},
      {"media", kMediaPage, PageFiles("media", false)},
      {"function", kFunctionPage, PageFiles("function", false)},
  };
  return pages;
}

// Position 0 gives 0.bmp and position 4 gives 4.bmp. The speed pictures follow directly, so a
// position of 5 would name the first of those.
std::string BrightnessSliderPicture(int position) { return std::to_string(position) + ".bmp"; }
// The speed pictures start at 5.bmp: position 0 gives 5.bmp and position 4 gives 9.bmp.
std::string SpeedSliderPicture(int position) { return std::to_string(5 + position) + ".bmp"; }
// Frames count from 0 and files from 1: frame 0 is jdt1.bmp, the picture the busy indicator opens
// with, and frame 9 is jdt10.bmp.
std::string BusyFramePicture(int frame) { return "jdt" + std::to_string(frame + 1) + ".bmp"; }

// Includes each picture that a kPicture entry of the main window opens with, together with the
// pictures for other states. A new picture in MainControls has to be added here as well.
const std::vector<std::string>& LightingPictureFiles() {
  // The lambda runs once, when the static is initialised; later calls return the finished list.
  static const std::vector<std::string> files = [] {
    std::vector<std::string> f = {
        "dengup.bmp",  "dengdown.bmp", "leftup.bmp",     "leftdown.bmp",  "rightup.bmp",
        "rightdown.bmp", "upup.bmp",   "updown.bmp",     "downup.bmp",    "downdown.bmp",
        "kuosan.bmp",  "kuosandown.bmp", "julong.bmp",   "julongdown.bmp", "hong.bmp",
        "hongok.bmp",  "huang.bmp",    "huangok.bmp",    "lv.bmp",        "lvok.bmp",
        "lan.bmp",     "lanok.bmp",    "sjsup.bmp",      "sjsdown.bmp",   "user1up.bmp",
        "user1down.bmp", "user2up.bmp", "user2down.bmp",
    };
    for (int n = 0; n < 10; ++n) f.push_back(BusyFramePicture(n));
    // 0.bmp to 25.bmp, with both ends included. The first ten are the slider pictures that
    // BrightnessSliderPicture and SpeedSliderPicture name.
    for (int n = 0; n <= 25; ++n) f.push_back(std::to_string(n) + ".bmp");
    for (int n = 1; n <= 8; ++n) f.push_back("Color" + std::to_string(n) + ".bmp");
    return f;
  }();
  return files;
}

// Icon 141 gives "Icons/141.png".
std::string TrayIconFile(int iconId) { return "Icons/" + std::to_string(iconId) + ".png"; }

// Tries three sources in turn: the number of an extra key, the fixed legends in the switch, and
// last the English name from the key table with its prefix cut off.
std::string KeyCapLegend(int controlId) {
  // The range is half open: kFirstExtraKeyId gives "D1", and the last id below the limit gives "D"
  // with the value of kExtraKeyCount.
  if (controlId >= kFirstExtraKeyId && controlId < kFirstExtraKeyId + kExtraKeyCount)
    return "D" + std::to_string(controlId - kFirstExtraKeyId + 1);
  // A legend given here wins over the name in the key table.
  switch (controlId) {
    case 1029: return "`";
    case 1068: return "'";
    case 1042: return "\\";
    case 1091: return "PrtSc";
    case 1092: return "ScrLk";
    case 1094: return "Ins";
    case 1097: return "Del";
    case 1096: return "PgUp";
    case 1099: return "PgDn";
    case 1104: return "Num";
    // Returns at once with an empty legend, so the table lookup below cannot supply a name for
    // this key.
    case 1090: return "";
    case kFnControlId: return "Fn";
    default: break;
  }
  // Without a row the name stays empty, and so does the legend.
  const KeyRow* row = RowOf(CodeOfKeyButton(controlId));
  std::string name = row ? std::string(row->englishName) : std::string();
  // "Right Ctrl" would become "Ctrl" and "Num 5" would become "5". The space belongs to the
  // prefix: a name that is just "Right" does not match and stays whole.
  for (const std::string_view prefix : {"Right ", "Num "}) {
    if (name.starts_with(prefix)) name.erase(0, prefix.size());
  }
  return name;
}

}  // namespace tolvaren
