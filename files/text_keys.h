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

// The section of the language file in which a key is looked up. The rows of the list below write
// the bare enumerator, Text, Light or Mode, and the macro that defines the constants puts
// TextSection:: in front of it, so renaming an enumerator means changing its rows as well. The
// names in the file are spelled differently, for example "LIGHT" for Light, and that mapping is
// kept outside this header. A new enumerator therefore also needs a case wherever sections are
// turned into names, such as SectionName in the test of the shipped files.
enum class TextSection { Text, Light, Mode };

// Names one text and what it expects, without holding the text itself; the wording is found by
// section and key in the language file in use. Both views only point at characters they do not
// own. The rows below pass string literals, which live as long as the program, so the constants
// can be copied freely, as the array of built-in functions does. A TextKey made from a temporary
// std::string would be left pointing at freed memory. The constants are initialized by position,
// so the members must stay in the order section, key, args.
struct TextKey {
  // Part of the identity of the text: a key is searched for only together with its section. That
  // is why short keys are enough in the smaller sections, such as "FX" in Light or the plain
  // numbers in Mode. Those numbers run from "1" to "18" and then continue with "20"; no row asks
  // for "19", so code that steps through the modes cannot assume an unbroken range. Moving a row
  // to another section means moving its entry in every language file too.
  TextSection section;
  // Must match the spelling in the language files, however odd it looks: "MACRO_CANCLE" and
  // "GUANYU_BANQUAN" are lookup names and are not shown to the user. Changing one here without
  // changing every language file leaves the lookup without a text, and the test of the shipped
  // files fails. Some keys carry a further demand on their text. "KEY_PROMPT_SET",
  // "MACRO_NEW_PREFIX" and "PROFILE_TIP" need a trailing blank because something is put after
  // them, and the text of "MACRO_ACTION_RECORD_DELAY" must also serve as the name of a setting.
  std::string_view key;
  // The arguments of a format text (see FormatArgumentKinds): "s" one text, "d" one
  // number; empty for texts shown as they are.
  std::string_view args;
};

// X(name, section, key, args)
#define TOLVAREN_TEXT_KEYS(X) \
  X(kBankLightName, Text, "A11Y_BANK_LIGHT", "") \
  X(kBlueBoxName, Text, "A11Y_BLUE", "") \
  X(kCapsLockLightName, Text, "A11Y_CAPS_LOCK_LIGHT", "") \
  X(kCommunityName, Text, "A11Y_COMMUNITY", "") \
  X(kFlipOffName, Text, "A11Y_FLIP_OFF", "") \
  X(kFlipOnName, Text, "A11Y_FLIP_ON", "") \
  X(kFlipSettingName, Text, "A11Y_FLIP_SETTING", "") \
  X(kDirectionLeftName, Text, "A11Y_DIRECTION_LEFT", "") \
  X(kDirectionRightName, Text, "A11Y_DIRECTION_RIGHT", "") \
  X(kFnKeyName, Text, "A11Y_FN_KEY", "") \
  X(kGreenBoxName, Text, "A11Y_GREEN", "") \
  X(kHelpName, Text, "A11Y_HELP", "") \
  X(kDeleteMacroName, Text, "A11Y_MACRO_DELETE", "") \
  X(kKeyEditorName, Text, "A11Y_KEY_EDITOR", "") \
  X(kKeyFieldName, Text, "A11Y_KEY_FIELD", "") \
  X(kNewMacroName, Text, "A11Y_MACRO_ADD", "") \
  X(kMacroListName, Text, "A11Y_MACRO_LIST", "") \
  X(kMacroStepsName, Text, "A11Y_MACRO_STEPS", "") \
  X(kLightingSwitchName, Text, "A11Y_LIGHTING_SWITCH", "") \
  X(kMessagesName, Text, "A11Y_MESSAGES", "") \
  X(kNextPageName, Text, "A11Y_NEXT_PAGE", "") \
  X(kNumLockLightName, Text, "A11Y_NUM_LOCK_LIGHT", "") \
  X(kPreviousPageName, Text, "A11Y_PREVIOUS_PAGE", "") \
  X(kProfileGroupName, Text, "A11Y_PROFILE_GROUP", "") \
  X(kProfileLibraryName, Text, "A11Y_PROFILE_LIBRARY", "") \
  X(kRedBoxName, Text, "A11Y_RED", "") \
  X(kReportRate1Name, Text, "A11Y_REPORT_RATE_1", "") \
  X(kReportRate2Name, Text, "A11Y_REPORT_RATE_2", "") \
  X(kReportRate3Name, Text, "A11Y_REPORT_RATE_3", "") \
  X(kReportRate4Name, Text, "A11Y_REPORT_RATE_4", "") \
  X(kReportRateGroupName, Text, "A11Y_REPORT_RATE_GROUP", "") \
  X(kScrollLockLightName, Text, "A11Y_SCROLL_LOCK_LIGHT", "") \
  X(kShareName, Text, "A11Y_SHARE", "") \
  X(kVersionName, Text, "A11Y_VERSION", "") \
  X(kWebsiteName, Text, "A11Y_WEBSITE", "") \
  X(kMacroStepToBottom, Text, "A_BOTTOM", "") \
  X(kMacroClearSteps, Text, "A_CLEAR", "") \
  X(kMacroDeleteStep, Text, "A_DELETE", "") \
  X(kMacroStepDown, Text, "A_DOWN", "") \
  X(kMacroRecordButton, Text, "A_RECORD", "") \
  X(kMacroStepToTop, Text, "A_TOP", "") \
  X(kMacroStepUp, Text, "A_UP", "") \
  X(kClearKeyTip, Text, "COMPOSITE_PROMPT_CLEAR", "") \
  X(kOnScreenKeyboardTip, Text, "COMPOSITE_PROMPT_OSK", "") \
  X(kDefaultProfileName, Text, "DEFAULT_PROFILE_NAME", "") \
  X(kMacrosDoNotFit, Text, "EXTRA_MACRO_TOO_LONG", "") \
  X(kMacroNamesLeftOut, Text, "EXTRA_PROFILE_SPACE_TIGHT", "") \
  X(kFunctionPageButton, Text, "FUNCTION_KEY", "") \
  X(kFunctionPageHint, Text, "FUNCTION_TISHI", "") \
  X(kBuiltInFunction1, Text, "FUNC_KEY_DESC1", "") \
  X(kBuiltInFunction2, Text, "FUNC_KEY_DESC2", "") \
  X(kBuiltInFunction3, Text, "FUNC_KEY_DESC3", "") \
  X(kBuiltInFunction4, Text, "FUNC_KEY_DESC4", "") \
  X(kBuiltInFunction5, Text, "FUNC_KEY_DESC5", "") \
  X(kBuiltInFunction6, Text, "FUNC_KEY_DESC6", "") \
  X(kBuiltInFunction7, Text, "FUNC_KEY_DESC7", "") \
  X(kBuiltInFunction8, Text, "FUNC_KEY_DESC8", "") \
  X(kBuiltInFunction9, Text, "FUNC_KEY_DESC9", "") \
  X(kBuiltInFunction10, Text, "FUNC_KEY_DESC10", "") \
  X(kBuiltInFunction11, Text, "FUNC_KEY_DESC11", "") \
  X(kAboutCopyright, Text, "GUANYU_BANQUAN", "") \
  X(kAboutDescription, Text, "GUANYU_JIESHAO", "") \
  X(kKeyboardKeyChoice, Text, "IDS_MACRO_KB_KEY", "") \
  X(kMouseActionChoice, Text, "IDS_MACRO_MOU_KEY", "") \
  X(kKeyboardNameTrayTip, Text, "IDS_TrayTip_Keyboard", "") \
  X(kTrayTooltip, Text, "KEYBOARD_TRAY_DESC", "") \
  X(kFollowTrayForApp, Text, "FOLLOW_TRAY_FOR_APP", "ds") \
  X(kFollowTrayForOthers, Text, "FOLLOW_TRAY_FOR_OTHERS", "d") \
  X(kFollowTrayProfile, Text, "FOLLOW_TRAY_PROFILE", "d") \
  X(kFollowMenuItem, Text, "FOLLOW_MENU_ITEM", "") \
  X(kFollowDialogTitle, Text, "FOLLOW_DIALOG_TITLE", "") \
  X(kFollowColumnApp, Text, "FOLLOW_COLUMN_APP", "") \
  X(kFollowColumnProfile, Text, "FOLLOW_COLUMN_PROFILE", "") \
  X(kFollowAddFront, Text, "FOLLOW_ADD_FRONT", "") \
  X(kFollowRemove, Text, "FOLLOW_REMOVE", "") \
  X(kFollowOthers, Text, "FOLLOW_OTHERS", "") \
  X(kFollowLeaveAlone, Text, "FOLLOW_LEAVE_ALONE", "") \
  X(kFollowNoWatcher, Text, "FOLLOW_NO_WATCHER", "") \
  X(kKeyDescriptionFunction, Text, "KEY_PROMPT_FUNCTION", "") \
  X(kKeyDescriptionMacro, Text, "KEY_PROMPT_MACRO", "") \
  X(kKeyDescriptionMedia, Text, "KEY_PROMPT_MEDIA", "") \
  X(kKeyDescriptionSeparator, Text, "KEY_PROMPT_SET", "") \
  X(kKeyDescriptionKey, Text, "KEY_PROMPT_SINGLE", "") \
  X(kKeyPageHint, Text, "KEY_SETTING_TISHI", "") \
  X(kAboutOk, Text, "LANG_ABOUT_OK", "") \
  X(kAboutTitle, Text, "LANG_ABOUT_TITLE", "") \
  X(kMacroClearStepsConfirm, Text, "MACRO_ACTION_CLEAR_CONFIRM", "") \
  X(kMacroPauseTooLong, Text, "MACRO_ACTION_ERR_DELAY_MAX", "d") \
  X(kMacroStepNotEditable, Text, "MACRO_ACTION_ERR_MODIFY", "") \
  X(kMacroStartRecording, Text, "MACRO_ACTION_RECORD", "") \
  X(kRecordPausesSettingName, Text, "MACRO_ACTION_RECORD_DELAY", "") \
  X(kMacroStopRecording, Text, "MACRO_ACTION_STOP_RECORD", "") \
  X(kKeyEditorCancel, Text, "MACRO_CANCLE", "") \
  X(kMacroRepeatCountLabel, Text, "MACRO_CYCLES", "") \
  X(kMacroPauseColumn, Text, "MACRO_DELAY_MS", "") \
  X(kMacroInUseDeleteConfirm, Text, "MACRO_DELETE_CONFIRM_OF_KEYS", "") \
  X(kMacroPageHint, Text, "MACRO_EDIT_TISHI", "") \
  X(kTooManyMacros, Text, "MACRO_ERR_MAX", "d") \
  X(kMacroKeyColumn, Text, "MACRO_KEYS_TISHI", "") \
  X(kMacroActionColumn, Text, "MACRO_ACTION_TISHI", "") \
  X(kMacroNameLabel, Text, "MACRO_NAME_SETTING", "") \
  X(kMacroMemoryUse, Text, "MACRO_MEMORY_USE", "ddd") \
  X(kMacroMemoryUseUnknownCapacity, Text, "MACRO_MEMORY_USE_UNKNOWN", "dd") \
  X(kNewMacroNamePrefix, Text, "MACRO_NEW_PREFIX", "") \
  X(kKeyEditorOk, Text, "MACRO_OK", "") \
  X(kMacroPageButton, Text, "MACRO_SETTING", "") \
  X(kApplyButtonTip, Text, "MAIN_APPLY_PROMPT", "") \
  X(kMainWindowTitle, Text, "MAIN_CAPTION", "") \
  X(kCloseButtonTip, Text, "MAIN_CLOSE_PROMPT", "") \
  X(kKeyLayoutNotReported, Text, "MAIN_DEFAULT_MATRIX_PROMPT", "") \
  X(kHelpButtonTip, Text, "MAIN_HELP_PROMPT", "") \
  X(kHelpPageNotOpened, Text, "MAIN_HELP_NOT_OPENED", "s") \
  X(kLinkNotOpened, Text, "MAIN_LINK_NOT_OPENED", "s") \
  X(kReloadJobName, Text, "MAIN_JOB_RELOAD", "") \
  X(kRestoreJobName, Text, "MAIN_JOB_RESTORE", "") \
  X(kSendJobName, Text, "MAIN_JOB_SEND", "") \
  X(kSwitchJobName, Text, "MAIN_JOB_SWITCH", "") \
  X(kReportRateJobName, Text, "MAIN_JOB_REPORT_RATE", "") \
  X(kWaitingForOtherProgram, Text, "MAIN_JOB_WAITING_OTHER_PROGRAM", "") \
  X(kChangedByOtherProgram, Text, "MAIN_CHANGED_BY_OTHER_PROGRAM", "") \
  X(kChangedByOtherProgramReload, Text, "MAIN_CHANGED_BY_OTHER_PROGRAM_RELOAD", "") \
  X(kMenuButtonTip, Text, "MAIN_MENU_PROMPT", "") \
  X(kMinimizeButtonTip, Text, "MAIN_MINIMIZE_PROMPT", "") \
  X(kNoKeyboardConnected, Text, "MAIN_NO_DEVICE_PROMPT", "") \
  X(kKeyboardAccessDenied, Text, "MAIN_PERMISSION_PROMPT", "") \
  X(kRestoreDefaultsConfirm, Text, "MAIN_PROMPT_DEFAULT", "") \
  X(kProfileFileNotLoaded, Text, "MAIN_PROMPT_INPORT", "") \
  X(kBackupNotWritten, Text, "MAIN_BACKUP_NOT_WRITTEN", "s") \
  X(kStageFileNotWritten, Text, "MAIN_STAGE_NOT_WRITTEN", "s") \
  X(kFactoryCopyNotWritten, Text, "MAIN_FACTORY_COPY_NOT_WRITTEN", "s") \
  X(kRestoreFileConfirm, Text, "MAIN_PROMPT_RESTORE_FILE", "s") \
  X(kConfigurationNotKept, Text, "MAIN_READ_BACK_MISMATCH", "") \
  X(kResendPendingConfirm, Text, "MAIN_PENDING_SEND_PROMPT", "") \
  X(kLightingPanelSwitch, Text, "MAIN_SWITCH_COLOR_TEXT", "") \
  X(kKeyFunctionsPanelSwitch, Text, "MAIN_SWITCH_FUNCTION_TEXT", "") \
  X(kMediaPageHint, Text, "MEDIA_EDIT_TISHI", "") \
  X(kMenuRestoreFromFile, Text, "MENU_1", "") \
  X(kMenuBackUpToFile, Text, "MENU_2", "") \
  X(kMenuProfiles, Text, "MENU_3", "") \
  X(kMenuAbout, Text, "MENU_4", "") \
  X(kMenuUndoStep, Text, "MENU_UNDO", "s") \
  X(kMenuUndoNothing, Text, "MENU_UNDO_NONE", "") \
  X(kMenuRedoStep, Text, "MENU_REDO", "s") \
  X(kMenuRedoNothing, Text, "MENU_REDO_NONE", "") \
  X(kTrayMenuOpen, Text, "MENU_11", "") \
  X(kTrayMenuAbout, Text, "MENU_22", "") \
  X(kTrayMenuExit, Text, "MENU_33", "") \
  X(kMediaPageButton, Text, "MULTI_MEDIA", "") \
  X(kProfile1, Text, "PROFILE_1", "") \
  X(kProfile2, Text, "PROFILE_2", "") \
  X(kProfile3, Text, "PROFILE_3", "") \
  X(kApplyButton, Text, "PROFILE_APPLY", "") \
  X(kCancelButton, Text, "PROFILE_CANCLE", "") \
  X(kProfileColumnActive, Text, "PROFILE_COLUMN_ACTIVE", "") \
  X(kProfileColumnName, Text, "PROFILE_COLUMN_NAME", "") \
  X(kProfileColumnFolder, Text, "PROFILE_COLUMN_FOLDER", "") \
  X(kDefaultButton, Text, "PROFILE_DEFAULT", "") \
  X(kInvalidProfileFile, Text, "PROFILE_FORMAT_ERROR", "s") \
  X(kProfileFileNotCreated, Text, "PROFILE_ADD_NOT_WRITTEN", "s") \
  X(kProfileListNotWritten, Text, "PROFILE_LIST_NOT_WRITTEN", "s") \
  X(kRecordingStoppedForLoad, Text, "PROFILE_LOAD_PROMPT", "") \
  X(kMacrosButton, Text, "PROFILE_MACRO", "") \
  X(kNewProfileFileName, Text, "PROFILE_NEW", "") \
  X(kOkButton, Text, "PROFILE_OK", "") \
  X(kCloseKeyEditorBeforeSwitch, Text, "PROFILE_SEELCT_PROMPT2", "") \
  X(kApplyBeforeSwitchConfirm, Text, "PROFILE_SELECT_PROMPT", "") \
  X(kProfileButtonTip, Text, "PROFILE_TIP", "") \
  X(kRecordPausesLabel, Text, "RECORD_DELAY", "") \
  X(kKeyPageButton, Text, "SINGLE_KEY", "") \
  X(kPressAKeyLabel, Text, "SINGLE_STATIC", "") \
  X(kUndoStepKeyAssignment, Text, "UNDO_STEP_KEY", "") \
  X(kUndoStepMacros, Text, "UNDO_STEP_MACROS", "") \
  X(kUndoStepDefaultKeys, Text, "UNDO_STEP_DEFAULT", "") \
  X(kUndoStepKeyColour, Text, "UNDO_STEP_PAINT", "") \
  X(kUndoStepLightingMode, Text, "UNDO_STEP_MODE", "") \
  X(kUndoStepBrightness, Text, "UNDO_STEP_BRIGHTNESS", "") \
  X(kUndoStepSpeed, Text, "UNDO_STEP_SPEED", "") \
  X(kUndoStepDirection, Text, "UNDO_STEP_DIRECTION", "") \
  X(kUndoStepColour, Text, "UNDO_STEP_COLOUR", "") \
  X(kUndoStepMulticolour, Text, "UNDO_STEP_MULTICOLOUR", "") \
  X(kUndoStepFourColour, Text, "UNDO_STEP_FOUR_COLOUR", "") \
  X(kUndoStepReportRate, Text, "UNDO_STEP_REPORT_RATE", "") \
  X(kUnknownKey, Text, "UNKNOWN_KEY", "d") \
  X(kLightingReportRate, Light, "Usb", "") \
  X(kLightingDirection, Light, "FX", "") \
  X(kLightingColour, Light, "Color", "") \
  X(kLightingBaseColour, Light, "JColor", "") \
  X(kLightingMulticolour, Light, "DC", "") \
  X(kLightingSwitchLabel, Light, "Deng", "") \
  X(kLightingBrightness, Light, "Light", "") \
  X(kLightingSpeed, Light, "Speed", "") \
  X(kLightingTool, Light, "Tool", "") \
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
// Turns one row of the list into one constant. X(kUnknownKey, Text, "UNKNOWN_KEY", "d") becomes
// inline constexpr TextKey kUnknownKey{TextSection::Text, "UNKNOWN_KEY", "d"}; and the semicolon
// comes from here, which is why the rows have no separators. inline lets every source file include
// this header and still share one object per constant; constexpr lets the array below be built
// from them at compile time. A wrong section name or a repeated constant name stops the build, but
// a misspelled key compiles and shows up only when the text is looked up.
#define TOLVAREN_DEFINE_TEXT_KEY(name, section, key, args) \
  inline constexpr TextKey name{TextSection::section, key, args};
// Expands all rows at once, and has to stand before kBuiltInFunctionNames, which uses eleven of
// the constants. The helper macro is removed right after, while TOLVAREN_TEXT_KEYS stays defined,
// so the same rows can be expanded again with another X. When adding a row, keep the backslash at
// the end of every row but the last. Do not put a // comment between rows: the lines are joined
// before comments are removed, so it would swallow all the rows after it. Two constants may name
// the same key; nothing here rejects that.
TOLVAREN_TEXT_KEYS(TOLVAREN_DEFINE_TEXT_KEY)
#undef TOLVAREN_DEFINE_TEXT_KEY

// The built-in keyboard functions 0 to 10.
inline constexpr std::array<TextKey, 11> kBuiltInFunctionNames{
    kBuiltInFunction1, kBuiltInFunction2, kBuiltInFunction3, kBuiltInFunction4,
    kBuiltInFunction5, kBuiltInFunction6, kBuiltInFunction7, kBuiltInFunction8,
    kBuiltInFunction9, kBuiltInFunction10, kBuiltInFunction11};
}  // namespace text

// Every text above.
std::span<const TextKey> LookedUpTexts();

// The text of a key in the language file of the language index (see GetLangText).
std::string GetText(const TextKey& key, int languageIndex);

}  // namespace tolvaren
