// Every language-file text the program looks up, with the arguments of the
// texts that are formats. Code names its texts by these constants (never by a
// string of its own), so that the test of the shipped language file covers every
// lookup the program makes.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tolvaren {

enum class TextSection { Text, Light, Mode };

struct TextKey {
  TextSection section;
  std::string_view key;
  // The arguments of a format text (see FormatArgumentKinds): "s" one text, "d" one
  // number; empty for texts shown as they are.
  std::string_view args;
};

// X(name, section, key, args)
#define TOLVAREN_TEXT_KEYS(X) \
  X(kABottom, Text, "A_BOTTOM", "") \
  X(kAClear, Text, "A_CLEAR", "") \
  X(kADelete, Text, "A_DELETE", "") \
  X(kADown, Text, "A_DOWN", "") \
  X(kARecord, Text, "A_RECORD", "") \
  X(kATop, Text, "A_TOP", "") \
  X(kAUp, Text, "A_UP", "") \
  X(kCompositePromptClear, Text, "COMPOSITE_PROMPT_CLEAR", "") \
  X(kCompositePromptOsk, Text, "COMPOSITE_PROMPT_OSK", "") \
  X(kDefaultProfileName, Text, "DEFAULT_PROFILE_NAME", "") \
  X(kExtraMacroTooLong, Text, "EXTRA_MACRO_TOO_LONG", "") \
  X(kExtraProfileSpaceTight, Text, "EXTRA_PROFILE_SPACE_TIGHT", "") \
  X(kFunctionKey, Text, "FUNCTION_KEY", "") \
  X(kFunctionTishi, Text, "FUNCTION_TISHI", "") \
  X(kFuncKeyDesc1, Text, "FUNC_KEY_DESC1", "") \
  X(kFuncKeyDesc2, Text, "FUNC_KEY_DESC2", "") \
  X(kFuncKeyDesc3, Text, "FUNC_KEY_DESC3", "") \
  X(kFuncKeyDesc4, Text, "FUNC_KEY_DESC4", "") \
  X(kFuncKeyDesc5, Text, "FUNC_KEY_DESC5", "") \
  X(kFuncKeyDesc6, Text, "FUNC_KEY_DESC6", "") \
  X(kFuncKeyDesc7, Text, "FUNC_KEY_DESC7", "") \
  X(kFuncKeyDesc8, Text, "FUNC_KEY_DESC8", "") \
  X(kFuncKeyDesc9, Text, "FUNC_KEY_DESC9", "") \
  X(kFuncKeyDesc10, Text, "FUNC_KEY_DESC10", "") \
  X(kFuncKeyDesc11, Text, "FUNC_KEY_DESC11", "") \
  X(kGuanyuBanquan, Text, "GUANYU_BANQUAN", "") \
  X(kGuanyuJieshao, Text, "GUANYU_JIESHAO", "") \
  X(kIdsMacroKbKey, Text, "IDS_MACRO_KB_KEY", "") \
  X(kIdsMacroMouKey, Text, "IDS_MACRO_MOU_KEY", "") \
  X(kIdsTraytipKeyboard, Text, "IDS_TrayTip_Keyboard", "") \
  X(kKeyboardTrayDesc, Text, "KEYBOARD_TRAY_DESC", "") \
  X(kKeyPromptFunction, Text, "KEY_PROMPT_FUNCTION", "") \
  X(kKeyPromptMacro, Text, "KEY_PROMPT_MACRO", "") \
  X(kKeyPromptMedia, Text, "KEY_PROMPT_MEDIA", "") \
  X(kKeyPromptSet, Text, "KEY_PROMPT_SET", "") \
  X(kKeyPromptSingle, Text, "KEY_PROMPT_SINGLE", "") \
  X(kKeySettingTishi, Text, "KEY_SETTING_TISHI", "") \
  X(kLangAboutOk, Text, "LANG_ABOUT_OK", "") \
  X(kLangAboutTitle, Text, "LANG_ABOUT_TITLE", "") \
  X(kMacroActionClearConfirm, Text, "MACRO_ACTION_CLEAR_CONFIRM", "") \
  X(kMacroActionErrDelayMax, Text, "MACRO_ACTION_ERR_DELAY_MAX", "d") \
  X(kMacroActionErrModify, Text, "MACRO_ACTION_ERR_MODIFY", "") \
  X(kMacroActionRecord, Text, "MACRO_ACTION_RECORD", "") \
  X(kMacroActionRecordDelay, Text, "MACRO_ACTION_RECORD_DELAY", "") \
  X(kMacroActionStopRecord, Text, "MACRO_ACTION_STOP_RECORD", "") \
  X(kMacroCancle, Text, "MACRO_CANCLE", "") \
  X(kMacroCycles, Text, "MACRO_CYCLES", "") \
  X(kMacroDelayMs, Text, "MACRO_DELAY_MS", "") \
  X(kMacroDeleteConfirmOfKeys, Text, "MACRO_DELETE_CONFIRM_OF_KEYS", "") \
  X(kMacroEditTishi, Text, "MACRO_EDIT_TISHI", "") \
  X(kMacroErrMax, Text, "MACRO_ERR_MAX", "d") \
  X(kMacroKeysTishi, Text, "MACRO_KEYS_TISHI", "") \
  X(kMacroActionTishi, Text, "MACRO_ACTION_TISHI", "") \
  X(kMacroNameSetting, Text, "MACRO_NAME_SETTING", "") \
  X(kMacroNewPrefix, Text, "MACRO_NEW_PREFIX", "") \
  X(kMacroOk, Text, "MACRO_OK", "") \
  X(kMacroSetting, Text, "MACRO_SETTING", "") \
  X(kMainApplyPrompt, Text, "MAIN_APPLY_PROMPT", "") \
  X(kMainCaption, Text, "MAIN_CAPTION", "") \
  X(kMainClosePrompt, Text, "MAIN_CLOSE_PROMPT", "") \
  X(kMainDefaultMatrixPrompt, Text, "MAIN_DEFAULT_MATRIX_PROMPT", "") \
  X(kMainHelpPrompt, Text, "MAIN_HELP_PROMPT", "") \
  X(kMainJobReload, Text, "MAIN_JOB_RELOAD", "") \
  X(kMainJobRestore, Text, "MAIN_JOB_RESTORE", "") \
  X(kMainJobSend, Text, "MAIN_JOB_SEND", "") \
  X(kMainMenuPrompt, Text, "MAIN_MENU_PROMPT", "") \
  X(kMainMinimizePrompt, Text, "MAIN_MINIMIZE_PROMPT", "") \
  X(kMainNoDevicePrompt, Text, "MAIN_NO_DEVICE_PROMPT", "") \
  X(kMainPermissionPrompt, Text, "MAIN_PERMISSION_PROMPT", "") \
  X(kMainPromptDefault, Text, "MAIN_PROMPT_DEFAULT", "") \
  X(kMainPromptInport, Text, "MAIN_PROMPT_INPORT", "") \
  X(kMainReadBackMismatch, Text, "MAIN_READ_BACK_MISMATCH", "") \
  X(kMainSwitchColorText, Text, "MAIN_SWITCH_COLOR_TEXT", "") \
  X(kMainSwitchFunctionText, Text, "MAIN_SWITCH_FUNCTION_TEXT", "") \
  X(kMediaEditTishi, Text, "MEDIA_EDIT_TISHI", "") \
  X(kMenu1, Text, "MENU_1", "") \
  X(kMenu2, Text, "MENU_2", "") \
  X(kMenu3, Text, "MENU_3", "") \
  X(kMenu4, Text, "MENU_4", "") \
  X(kMenu11, Text, "MENU_11", "") \
  X(kMenu22, Text, "MENU_22", "") \
  X(kMenu33, Text, "MENU_33", "") \
  X(kMultiMedia, Text, "MULTI_MEDIA", "") \
  X(kProfile1, Text, "PROFILE_1", "") \
  X(kProfile2, Text, "PROFILE_2", "") \
  X(kProfile3, Text, "PROFILE_3", "") \
  X(kProfileApply, Text, "PROFILE_APPLY", "") \
  X(kProfileCancle, Text, "PROFILE_CANCLE", "") \
  X(kProfileDefault, Text, "PROFILE_DEFAULT", "") \
  X(kProfileFormatError, Text, "PROFILE_FORMAT_ERROR", "s") \
  X(kProfileLoadPrompt, Text, "PROFILE_LOAD_PROMPT", "") \
  X(kProfileMacro, Text, "PROFILE_MACRO", "") \
  X(kProfileNew, Text, "PROFILE_NEW", "") \
  X(kProfileOk, Text, "PROFILE_OK", "") \
  X(kProfileSeelctPrompt2, Text, "PROFILE_SEELCT_PROMPT2", "") \
  X(kProfileSelectPrompt, Text, "PROFILE_SELECT_PROMPT", "") \
  X(kProfileTip, Text, "PROFILE_TIP", "") \
  X(kRecordDelay, Text, "RECORD_DELAY", "") \
  X(kSingleKey, Text, "SINGLE_KEY", "") \
  X(kSingleStatic, Text, "SINGLE_STATIC", "") \
  X(kUnknownKey, Text, "UNKNOWN_KEY", "d") \
  X(kLightUsb, Light, "Usb", "") \
  X(kLightFX, Light, "FX", "") \
  X(kLightColor, Light, "Color", "") \
  X(kLightJColor, Light, "JColor", "") \
  X(kLightDC, Light, "DC", "") \
  X(kLightDeng, Light, "Deng", "") \
  X(kLightLight, Light, "Light", "") \
  X(kLightSpeed, Light, "Speed", "") \
  X(kLightTool, Light, "Tool", "") \
  X(kModeName1, Mode, "1", "") \
  X(kModeName2, Mode, "2", "") \
  X(kModeName3, Mode, "3", "") \
  X(kModeName4, Mode, "4", "") \
  X(kModeName5, Mode, "5", "") \
  X(kModeName6, Mode, "6", "") \
  X(kModeName7, Mode, "7", "") \
  X(kModeName8, Mode, "8", "") \
  X(kModeName9, Mode, "9", "") \
  X(kModeName10, Mode, "10", "") \
  X(kModeName11, Mode, "11", "") \
  X(kModeName12, Mode, "12", "") \
  X(kModeName13, Mode, "13", "") \
  X(kModeName14, Mode, "14", "") \
  X(kModeName15, Mode, "15", "") \
  X(kModeName16, Mode, "16", "") \
  X(kModeName17, Mode, "17", "") \
  X(kModeName18, Mode, "18", "") \
  X(kModeName20, Mode, "20", "")

namespace text {
#define TOLVAREN_DEFINE_TEXT_KEY(name, section, key, args) \
  inline constexpr TextKey name{TextSection::section, key, args};
TOLVAREN_TEXT_KEYS(TOLVAREN_DEFINE_TEXT_KEY)
#undef TOLVAREN_DEFINE_TEXT_KEY

// The built-in keyboard functions 0 to 10.
inline constexpr std::array<TextKey, 11> kFunctionKeyDescriptions{
    kFuncKeyDesc1, kFuncKeyDesc2, kFuncKeyDesc3, kFuncKeyDesc4, kFuncKeyDesc5, kFuncKeyDesc6,
    kFuncKeyDesc7, kFuncKeyDesc8, kFuncKeyDesc9, kFuncKeyDesc10, kFuncKeyDesc11};
}  // namespace text

// Every text above.
std::span<const TextKey> LookedUpTexts();

// The text of a key in the language file of the language index (see GetLangText).
std::string GetText(const TextKey& key, int languageIndex);

}  // namespace tolvaren
