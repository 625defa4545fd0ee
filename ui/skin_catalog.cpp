#include "ui/skin_catalog.h"

#include "files/skin.h"
#include "keys/key_buttons.h"
#include "keys/key_table.h"

namespace tolvaren {
namespace {

using R = SkinReader;
using K = ControlKind;

SkinControlEntry Button(int id, std::string key) {
  return {id, std::move(key), R::kImageButton, K::kImageButton};
}
SkinControlEntry Captioned(int id, std::string key, const TextKey& text, std::string english) {
  return {id, std::move(key), R::kImageButton, K::kImageButton, text, std::move(english)};
}
SkinControlEntry Label(int id, std::string key, const TextKey& text, std::string english) {
  return {id, std::move(key), R::kControl, K::kLabel, text, std::move(english)};
}
// A label whose text is the same in every language.
SkinControlEntry FixedLabel(int id, std::string key, std::string caption) {
  return {id, std::move(key), R::kControl, K::kLabel, {}, std::move(caption)};
}
SkinControlEntry Picture(int id, std::string key, std::string file) {
  return {id, std::move(key), R::kControl, K::kPicture, {}, {}, std::move(file)};
}
SkinControlEntry Placed(int id, std::string key, ControlKind kind) {
  return {id, std::move(key), R::kControl, kind};
}
SkinControlEntry Corner(int id, std::string key) {
  return {id, std::move(key), R::kControlAt, K::kLabel};
}

std::vector<SkinControlEntry> MainControls() {
  std::vector<SkinControlEntry> c;
  for (int n = 1; n <= 9; ++n) {
    c.push_back(Button(kGButtonControlIds[static_cast<std::size_t>(n - 1)],
                       "FUNC_G" + std::to_string(n)));
  }
  for (const KeyButton& key : KeyButtons()) {
    if (key.controlId == kFnControlId) {
      c.push_back(Button(key.controlId, "KEY_FN"));
    } else {
      c.push_back(Button(key.controlId, KeyButtonSkinKey(RowOfCode(key.code).value_or(0))));
    }
  }
  c.insert(c.end(), {
      Button(1121, "ORIVEL_LINK"),
      Button(1134, "ORIVEL_VER"),
      Button(1005, "FUNC_PROFILES"),
      Captioned(1007, "FUNC_MACRO", text::kMacrosButton, "Macro"),
      Captioned(1, "CONTROL_OK", text::kOkButton, "OK"),
      Captioned(2, "CONTROL_CANCEL", text::kCancelButton, "Cancel"),
      Button(1122, "CONTROL_HELP"),
      Button(1124, "CONTROL_CLOSE"),
      Button(1123, "CONTROL_MINIMIZE"),
      Button(1139, "CONTROL_MENU"),
      Captioned(1006, "CONTROL2_APPLY", text::kApplyButton, "Apply"),
      Button(1125, "LOCK_CAPS"),
      Button(1126, "LOCK_NUM"),
      Button(1127, "LOCK_SCROLL"),
      Button(1128, "LOCK_AB"),
      Button(1129, "FLIP_0"),
      Button(1130, "FLIP_1"),
      Button(1131, "FLIP_2"),
      Captioned(1135, "FUNC_PROFILE1", text::kProfile1, "Profile 1"),
      Captioned(1136, "FUNC_PROFILE2", text::kProfile2, "Profile 2"),
      Captioned(1137, "FUNC_PROFILE3", text::kProfile3, "Profile 3"),
      Captioned(1138, "FUNC_DEFAULT", text::kDefaultButton, "Default"),
      // The profile menu button, hidden in the window template: not in this skin.
      Button(1009, "FUNC_SWITCH"),
      Button(1147, "FUNC_REPORT1"),
      Button(1168, "FUNC_REPORT2"),
      Button(1169, "FUNC_REPORT3"),
      Button(1170, "FUNC_REPORT4"),
      {1132, "LEFT_ARROW", R::kArrowButton, K::kImageButton},
      {1133, "RIGHT_ARROW", R::kArrowButton, K::kImageButton},

      Placed(1208, "COLOR_R", K::kEdit),
      Placed(1209, "COLOR_G", K::kEdit),
      Placed(1210, "COLOR_B", K::kEdit),
      FixedLabel(1207, "CONTROL_RGBStatic", "RGB"),
      Label(1204, "CONTROL_UsbStatic", text::kLightingReportRate, "Report rate"),
      Label(1171, "CONTROL_DengStatic", text::kLightingSwitchLabel, "Lighting"),
      Picture(1167, "CONTROL_DengStaPic", "dengdown.bmp"),
      Placed(1146, "CONTROL_XGcombox", K::kComboBox),
      Picture(1177, "CONTROL_JDTStatic", "jdt1.bmp"),
      Label(1172, "CONTROL_LightStatic", text::kLightingBrightness, "Brightness"),
      Placed(1178, "CONTROL_LightSlider", K::kSlider),
      Label(1166, "CONTROL_SpeedStatic", text::kLightingSpeed, "Speed"),
      Placed(1179, "CONTROL_SpeedSlider", K::kSlider),
      Label(1148, "CONTROL_BLFXStatic", text::kLightingDirection, "Direction"),
      Picture(1149, "CONTROL_BLFXLStaPic", "leftdown.bmp"),
      Picture(1150, "CONTROL_BLFXRStaPic", "rightup.bmp"),
      Corner(1148, "CONTROL_BLFXStatic2"),
      Corner(1149, "CONTROL_BLFXLStaPic2"),
      Corner(1150, "CONTROL_BLFXRStaPic2"),
      Corner(1148, "CONTROL_BLFXStatic3"),
      Corner(1149, "CONTROL_BLFXLStaPic3"),
      Corner(1150, "CONTROL_BLFXRStaPic3"),
      // Colour set B shares its place with colour set A: no mode shows both.
      Label(1151, "CONTROL_FYYSStatic", text::kLightingColour, "Colour"),
      Placed(1152, "CONTROL_FYYSButton", K::kColorButton),
      Label(1176, "CONTROL_FYSJSStatic", text::kLightingMulticolour, "Multicolour"),
      Picture(1175, "CONTROL_FYSJSStaPic", "sjsup.bmp"),
      Label(1154, "CONTROL_HXysStatic", text::kLightingColour, "Colour"),
      Placed(1155, "CONTROL_HXysButton", K::kColorButton),
      Label(1173, "CONTROL_HXsjsStatic", text::kLightingMulticolour, "Multicolour"),
      Picture(1156, "CONTROL_HXsjsStaPic", "sjsup.bmp"),
      Picture(1194, "CONTROL_HONGPIC", "hongok.bmp"),
      Picture(1195, "CONTROL_HUANGPIC", "huang.bmp"),
      Picture(1196, "CONTROL_LVPIC", "lv.bmp"),
      Picture(1197, "CONTROL_LANPIC", "lan.bmp"),
      Label(1159, "CONTROL_USERysStatic", text::kLightingColour, "Colour"),
      Placed(1160, "CONTROL_USERysButton", K::kColorButton),
      Label(1161, "CONTROL_USERjsStatic", text::kLightingBaseColour, "Base colour"),
      Placed(1162, "CONTROL_USERjsButton", K::kColorButton),
      Label(1163, "CONTROL_USERgjStatic", text::kLightingTool, "Tool"),
      Picture(1164, "CONTROL_USERgjStaPic1", "user1down.bmp"),
      Picture(1165, "CONTROL_USERgjStaPic2", "user2up.bmp"),
      Placed(1198, "CONTROL_umCombo", K::kEditableComboBox),
      Placed(1219, "CONTROL_Network", K::kImageButton),
      Placed(1220, "CONTROL_Facebook", K::kImageButton),
      Placed(1221, "CONTROL_twitter", K::kImageButton),
      // Controls of the window that are never shown and carry no function.
      Placed(1157, "CONTROL_JTysStatic", K::kLabel),
      Placed(1158, "CONTROL_JTysButton", K::kColorButton),
      Placed(1180, "CONTROL_FYCFStatic", K::kLabel),
      Placed(1181, "CONTROL_FYdjcfStatic", K::kLabel),
      Placed(1182, "CONTROL_FYggcfStatc", K::kLabel),
      Placed(1183, "CONTROL_FYdjcfStaPic", K::kLabel),
      Placed(1184, "CONTROL_FYggcfStaPic", K::kLabel),
      Placed(1185, "CONTROL_TSysStatic", K::kLabel),
      Placed(1186, "CONTROL_TSysButton", K::kColorButton),
      Placed(1187, "CONTROL_TSsjsStatic", K::kLabel),
      Placed(1188, "CONTROL_TSsjsStaPic", K::kLabel),
      Placed(1189, "CONTROL_CDysStatic", K::kLabel),
      Placed(1190, "CONTROL_CDysButton", K::kColorButton),
      Placed(1191, "CONTROL_CDsjsStatic", K::kLabel),
      Placed(1192, "CONTROL_CDsjsStaPic", K::kLabel),
  });
  for (int n = 1; n <= 8; ++n) {
    c.push_back(Picture(1210 + n, "CONTROL_Color" + std::to_string(n),
                        "Color" + std::to_string(n) + ".bmp"));
  }
  return c;
}

std::vector<SkinControlEntry> ProfileControls() {
  return {
      Button(1, "CONTROL_OK"),
      Button(2, "CONTROL_CANCEL"),
      Button(1010, "FUNC_ADD"),
      Button(1008, "FUNC_LOAD"),
      Button(1011, "FUNC_DELETE"),
      Button(1012, "CONTROL2_APPLY"),
      Placed(1007, "PROGRAM_LIST", K::kList),
  };
}

SkinControlEntry OnPage(SkinControlEntry table, unsigned pages) {
  table.pages = pages;
  return table;
}

std::vector<SkinControlEntry> CompositeControls() {
  constexpr unsigned kNotMacro = kKeyPage | kMediaPage | kFunctionPage;
  SkinControlEntry mask = Button(1033, "CONTROL_MASK");
  return {
      mask,
      Button(1131, "CONTROL_TITLE"),
      Button(1132, "CONTROL_OSK"),
      Button(1032, "CONTROL_CLEAR"),
      Captioned(1028, "CONTROL_KEY", text::kKeyPageButton, "Key"),
      Captioned(1029, "CONTROL_MACRO", text::kMacroPageButton, "Macro"),
      Captioned(1030, "CONTROL_MEDIA", text::kMediaPageButton, "Media"),
      Captioned(1031, "CONTROL_FUNCTION", text::kFunctionPageButton, "Function"),
      Captioned(1, "CONTROL_OK", text::kKeyEditorOk, "OK"),
      Captioned(2, "CONTROL_CANCEL", text::kKeyEditorCancel, "Cancel"),
      OnPage(Button(1017, "FUNC_MACRO_ADD"), kMacroPage),
      OnPage(Button(1018, "FUNC_MACRO_DELETE"), kMacroPage),
      OnPage(Captioned(1020, "FUNC_MACRO_RECORD", text::kMacroRecordButton, "Record"), kMacroPage),
      OnPage(Captioned(1021, "FUNC_MACRO_DELETE2", text::kMacroDeleteStep, "Delete"), kMacroPage),
      OnPage(Captioned(1022, "FUNC_MACRO_CLEAR", text::kMacroClearSteps, "Clear"), kMacroPage),
      OnPage(Captioned(1023, "FUNC_MACRO_UP_TOP", text::kMacroStepToTop, "Top"), kMacroPage),
      OnPage(Captioned(1024, "FUNC_MACRO_UP", text::kMacroStepUp, "Up"), kMacroPage),
      OnPage(Captioned(1025, "FUNC_MACRO_DOWN", text::kMacroStepDown, "Down"), kMacroPage),
      OnPage(Captioned(1026, "FUNC_MACRO_DOWN_BOTTOM", text::kMacroStepToBottom, "Bottom"), kMacroPage),
      OnPage(Placed(1027, "FUNC_MACRO_RECORD_DELAY", K::kCheckBox), kMacroPage),
      OnPage(Label(1133, "FUNC_MACRO_RECORD_DELAY2", text::kRecordPausesLabel, "Record delays"),
             kMacroPage),
      OnPage(Placed(1126, "FUNC_MACRO_LIST", K::kEditableComboBox), kMacroPage),
      OnPage(Placed(1019, "FUNC_MACRO_LIST2", K::kList), kMacroPage),
      OnPage(Placed(1125, "FUNC_MACRO_CYCLES", K::kEdit), kMacroPage),
      OnPage(Label(1130, "FUNC_MACRO_CYCLES_PROMPT", text::kMacroRepeatCountLabel, "Cycles"),
             kMacroPage),
      OnPage(Label(1200, "MARCO_NAME_SETTING", text::kMacroNameLabel, "Macro"),
             kMacroPage),
      OnPage(Label(1199, "KEY_SETTING", text::kKeyPageHint, "Key setting"), kNotMacro),
      OnPage(Label(1201, "TISHI_SINGLE_STATIC", text::kPressAKeyLabel, "Press a key"),
             kKeyPage),
      OnPage(Label(1202, "MEDIA_SETTING_TISHI", text::kMediaPageHint, "Media key"),
             kMediaPage),
      OnPage(Label(1203, "FUNCTION_KEY_SETTING_TISHI", text::kFunctionPageHint, "Function"),
             kFunctionPage),
      OnPage(Placed(1127, "FUNC_KEY_INPUT", K::kEdit), kKeyPage),
      OnPage(Placed(1128, "FUNC_MEDIA_SELECT", K::kComboBox), kMediaPage),
      OnPage(Placed(1129, "FUNC_FUNCTION_SELECT", K::kComboBox), kFunctionPage),
      OnPage(Placed(1185, "FUNC_KEY_RADIO_KB", K::kCheckBox), kKeyPage),
      OnPage(Label(1134, "FUNC_KEY_RADIO_KB_STATIC", text::kKeyboardKeyChoice, "Keyboard"),
             kKeyPage),
      OnPage(Placed(1186, "FUNC_KEY_RADIO_MOU", K::kCheckBox), kKeyPage),
      OnPage(Label(1135, "FUNC_KEY_RADIO_MOU_STATIC", text::kMouseActionChoice, "Mouse"),
             kKeyPage),
      OnPage(Placed(1187, "FUNC_KEY_COMBO_MOU", K::kComboBox), kKeyPage),
  };
}

StateFiles PageFiles(const std::string& page, bool withDisabled) {
  const std::string prefix = page + "_";
  return {prefix + "normal.jpg", prefix + "over.jpg", prefix + "down.jpg",
          withDisabled ? prefix + "disable.jpg" : prefix + "down.jpg", prefix + "down.jpg"};
}

}  // namespace

const SkinWindowTable& MainWindowSkin() {
  static const SkinWindowTable table{102, "main", "Main.ini", MainControls()};
  return table;
}

const SkinWindowTable& ProfileWindowSkin() {
  static const SkinWindowTable table{131, "profile", "Profile.ini", ProfileControls()};
  return table;
}

const SkinWindowTable& CompositeWindowSkin() {
  static const SkinWindowTable table{134, "composite", "Composite.ini", CompositeControls()};
  return table;
}

const SkinWindowTable* SkinWindowByName(std::string_view name) {
  for (const SkinWindowTable* table : {&MainWindowSkin(), &ProfileWindowSkin(), &CompositeWindowSkin()}) {
    if (table->name == name) return table;
  }
  return nullptr;
}

StateFiles ProfileStateFiles() {
  return {"Profile_normal.jpg", "Profile_over.jpg", "Profile_down.jpg", "Profile_down.jpg",
          "Profile_normal.jpg"};
}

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

std::string BrightnessSliderPicture(int position) { return std::to_string(position) + ".bmp"; }
std::string SpeedSliderPicture(int position) { return std::to_string(5 + position) + ".bmp"; }
std::string BusyFramePicture(int frame) { return "jdt" + std::to_string(frame + 1) + ".bmp"; }

const std::vector<std::string>& LightingPictureFiles() {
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
    for (int n = 0; n <= 25; ++n) f.push_back(std::to_string(n) + ".bmp");
    for (int n = 1; n <= 8; ++n) f.push_back("Color" + std::to_string(n) + ".bmp");
    return f;
  }();
  return files;
}

std::string TrayIconFile(int iconId) { return "Icons/" + std::to_string(iconId) + ".png"; }

}  // namespace tolvaren
