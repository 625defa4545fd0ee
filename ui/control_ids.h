// The numbers of the skinned windows, their controls, timers and menu
// commands, in one place: the skin catalogue, the windows, the skin viewer
// and the skin generator all name them from here. Standard C++ only, so that
// the build tools can use it without Qt. The key buttons' ids live with the
// key table (keys/key_buttons.h).
#pragma once

namespace tolvaren {

// Window templates.
inline constexpr int kAboutDialogId = 100;
// Template numbers pick a window, while the control ids below are meant only within one. The same
// number can name different controls: 1007 is kIdMacroButton in window 102 and kIdProfileList in
// window 131. A lookup such as FindControl therefore needs the right window as its parent, because
// it returns the first descendant carrying the number.
inline constexpr int kMainDialogId = 102;
inline constexpr int kProfileDialogId = 131;
inline constexpr int kCompositeDialogId = 134;

// Shared by every dialog.
inline constexpr int kIdOk = 1;
// None of the per-window lists below reuses 1 or 2, so these two keep one meaning in whichever
// dialog they appear.
inline constexpr int kIdCancel = 2;

// --- main window (102) ---
inline constexpr int kIdApply = 1006;
inline constexpr int kIdHelp = 1122;
inline constexpr int kIdMinimize = 1123;
inline constexpr int kIdClose = 1124;
inline constexpr int kIdMenu = 1139;
inline constexpr int kIdProfileButton = 1005;
inline constexpr int kIdMacroButton = 1007;
inline constexpr int kIdProfileSwitch = 1009;
inline constexpr int kIdWebsiteLink = 1121;
inline constexpr int kIdVersion = 1134;
// The numbers 1125 to 1135 are given out again in window 134, where 1125 is kIdMacroCycles and
// 1135 is kIdMouseChoiceLabel. An id compared without knowing its window would confuse the two.
inline constexpr int kIdCapsLockLight = 1125;
inline constexpr int kIdNumLockLight = 1126;
inline constexpr int kIdScrollLockLight = 1127;
inline constexpr int kIdBankLight = 1128;
inline constexpr int kIdFlip0 = 1129;
inline constexpr int kIdFlip1 = 1130;
inline constexpr int kIdFlip2 = 1131;
inline constexpr int kIdLeftArrow = 1132;
inline constexpr int kIdRightArrow = 1133;
// Profile n has the id 1134 + n for n from 1 to 3. The neighbours are taken, 1134 by kIdVersion
// and 1138 by kIdDefault, so this run cannot grow at either end.
inline constexpr int kIdOnboardProfile1 = 1135;
inline constexpr int kIdOnboardProfile2 = 1136;
inline constexpr int kIdOnboardProfile3 = 1137;
inline constexpr int kIdDefault = 1138;
// The four report rates are not one run: the number after 1147 is kIdDirectionLabel, and the
// second rate is 1168. Name each constant instead of adding an index to the first.
inline constexpr int kIdReportRate1 = 1147;
inline constexpr int kIdReportRate2 = 1168;
inline constexpr int kIdReportRate3 = 1169;
inline constexpr int kIdReportRate4 = 1170;
// Lighting panel.
inline constexpr int kIdModeList = 1146;
inline constexpr int kIdDirectionLabel = 1148;
inline constexpr int kIdDirectionLeft = 1149;
inline constexpr int kIdDirectionRight = 1150;
inline constexpr int kIdColourALabel = 1151;
inline constexpr int kIdColourAButton = 1152;
inline constexpr int kIdColourBLabel = 1154;
inline constexpr int kIdColourBButton = 1155;
// The two multicolour controls and their labels are scattered: B is 1156 with its label at 1173, A
// is 1175 with its label at 1176. No fixed step leads from a control to its label.
inline constexpr int kIdMulticolourB = 1156;
inline constexpr int kIdUnusedColourLabel = 1157;
inline constexpr int kIdUnusedColourButton = 1158;
inline constexpr int kIdUserColourLabel = 1159;
inline constexpr int kIdUserColourButton = 1160;
inline constexpr int kIdUserBaseColourLabel = 1161;
inline constexpr int kIdUserBaseColourButton = 1162;
inline constexpr int kIdUserToolLabel = 1163;
inline constexpr int kIdUserTool1 = 1164;
inline constexpr int kIdUserTool2 = 1165;
inline constexpr int kIdSpeedLabel = 1166;
inline constexpr int kIdLightingSwitch = 1167;
inline constexpr int kIdLightingLabel = 1171;
inline constexpr int kIdBrightnessLabel = 1172;
inline constexpr int kIdMulticolourBLabel = 1173;
inline constexpr int kIdMulticolourA = 1175;
inline constexpr int kIdMulticolourALabel = 1176;
inline constexpr int kIdBusyIndicator = 1177;
inline constexpr int kIdBrightnessSlider = 1178;
inline constexpr int kIdSpeedSlider = 1179;
// Both ends belong to the range, which makes thirteen ids. It holds for the main window alone:
// 1185 to 1187 are kIdKeyboardChoice, kIdMouseChoice and kIdMouseActionList in window 134.
inline constexpr int kIdUnusedFirst = 1180;  // 1180..1192: never shown
inline constexpr int kIdUnusedLast = 1192;
inline constexpr int kIdRed = 1194;
inline constexpr int kIdYellow = 1195;
inline constexpr int kIdGreen = 1196;
inline constexpr int kIdBlue = 1197;
inline constexpr int kIdUserModeList = 1198;
inline constexpr int kIdReportRateLabel = 1204;
inline constexpr int kIdRgbLabel = 1207;
inline constexpr int kIdRed8 = 1208;
inline constexpr int kIdGreen8 = 1209;
inline constexpr int kIdBlue8 = 1210;
// Swatch n has the id kIdColourSwatchFirst + n - 1, so swatch 8 is 1218. A ninth would land on
// 1219, which is kIdNetworkLink.
inline constexpr int kIdColourSwatchFirst = 1211;  // 1211..1218: swatches 1..8
inline constexpr int kIdNetworkLink = 1219;
inline constexpr int kIdFacebookLink = 1220;
inline constexpr int kIdTwitterLink = 1221;

// --- profile library (131) ---
inline constexpr int kIdProfileList = 1007;
inline constexpr int kIdProfileLoad = 1008;
inline constexpr int kIdProfileAdd = 1010;
inline constexpr int kIdProfileDelete = 1011;
inline constexpr int kIdProfileApply = 1012;

// --- composite editor (134) ---
inline constexpr int kIdMacroAdd = 1017;
inline constexpr int kIdMacroDelete = 1018;
inline constexpr int kIdMacroSteps = 1019;
inline constexpr int kIdMacroRecord = 1020;
inline constexpr int kIdStepDelete = 1021;
inline constexpr int kIdStepsClear = 1022;
inline constexpr int kIdStepToTop = 1023;
inline constexpr int kIdStepUp = 1024;
inline constexpr int kIdStepDown = 1025;
inline constexpr int kIdStepToBottom = 1026;
inline constexpr int kIdRecordPauses = 1027;
inline constexpr int kIdKeyPage = 1028;
inline constexpr int kIdMacroPage = 1029;
inline constexpr int kIdMediaPage = 1030;
inline constexpr int kIdFunctionPage = 1031;
inline constexpr int kIdClearKey = 1032;
// Each window has its own Apply number: 1006 in the main window, 1012 in the profile library and
// 1015 here.
inline constexpr int kIdKeyEditorApply = 1015;
inline constexpr int kIdEditorMask = 1033;
inline constexpr int kIdMacroCycles = 1125;
inline constexpr int kIdMacroList = 1126;
inline constexpr int kIdKeyInput = 1127;
inline constexpr int kIdMediaList = 1128;
inline constexpr int kIdFunctionList = 1129;
inline constexpr int kIdMacroCyclesLabel = 1130;
inline constexpr int kIdEditorTitle = 1131;
inline constexpr int kIdOnScreenKeyboard = 1132;
inline constexpr int kIdRecordPausesLabel = 1133;
inline constexpr int kIdKeyboardChoiceLabel = 1134;
inline constexpr int kIdMouseChoiceLabel = 1135;
inline constexpr int kIdKeyboardChoice = 1185;
inline constexpr int kIdMouseChoice = 1186;
inline constexpr int kIdMouseActionList = 1187;
inline constexpr int kIdPageHint = 1199;
inline constexpr int kIdMacroNameLabel = 1200;
inline constexpr int kIdKeyPageHint = 1201;
inline constexpr int kIdMediaPageHint = 1202;
inline constexpr int kIdFunctionPageHint = 1203;

// Timers of the main window.
inline constexpr int kTimerBusy = 1050;
inline constexpr int kTimerStateReload = 1051;
inline constexpr int kTimerLightingPreview = 1052;

// Menus and their commands.
inline constexpr int kTrayMenuId = 140;
inline constexpr int kButtonMenuId = 144;
inline constexpr int kCmdOpen = 32771;
inline constexpr int kCmdAbout = 32773;
inline constexpr int kCmdExit = 32774;
inline constexpr int kCmdRestore = 32776;
inline constexpr int kCmdBackup = 32777;
inline constexpr int kCmdUndo = 32778;
inline constexpr int kCmdRedo = 32779;
// The rules by which the profile follows the application in front.
inline constexpr int kCmdFollowRules = 32780;

}  // namespace tolvaren
