/*
 * Builds the tables of rectangles and looks from which the skin's pictures and geometry files are
 * made, one table for each of the three windows. MainLayout passes one element list through four
 * helpers that append to it: the keyboard, the title bar, the lighting panel and the device panel.
 * Physical keys are given in key units and turned into pixels by CapRect, while the panels'
 * controls carry pixel positions directly. The composite table also tags entries with the editor
 * pages they belong to. Controls left out of the skin still get an entry, because the generator
 * compares the keys with the window catalog.
 */
#include "tools/skingen/layout.h"

#include <QHash>
#include <cmath>
#include <stdexcept>

#include "files/skin.h"
#include "keys/key_buttons.h"
#include "keys/key_table.h"
#include "ui/skin_catalog.h"

namespace tolvaren::skingen {
namespace {

// ---- Main window -----------------------------------------------------------

constexpr QSize kMainSize(1100, 560);
constexpr int kUnit = 40;         // one key width in pixels
constexpr int kCapGap = 2;        // space around a keycap inside its unit
constexpr int kBlockX = 120;      // left edge of the main key block
constexpr int kFRowY = 76;        // top of the function-key row
constexpr int kRowGap = 16;       // between the function row and the number row

// Where one physical key sits: column and width in key units from the left
// edge of the main block, grid row 0 (function keys) to 5 (space bar row).
struct KeySpot {
  int controlId;
  double column;
  int row;
  // The defaults make a plain one-unit key, so such an entry needs just the id, column and row; a
  // fourth number is the width and a fifth the height.
  double width = 1.0;
  // A height of 2 works from row 1 down, where rows touch: at row 2 it covers rows 2 and 3.
  // Starting at row 0 it would not take kRowGap into account.
  double height = 1.0;
};

// A full-size 104-key layout plus Fn, keyed by key-button control id.
const std::vector<KeySpot>& KeySpots() {
  // Built on the first call and kept from then on. AddKeyboard stores pointers to the entries,
  // which stay valid because the vector is const and does not grow after this.
  static const std::vector<KeySpot> spots = [] {
    // These are the keys outside the regular runs that the loops below add. The columns have to
    // meet: in row 2 the first key covers 0 to 1.5, the twelve looped keys 1.5 to 13.5 and the
    // last key 13.5 to 15, which is where the main block ends in each row.
    std::vector<KeySpot> s = {
        {1022, 0, 0},
        {1010, 2, 0}, {1011, 3, 0}, {1012, 4, 0}, {1013, 5, 0},
        {1014, 6.5, 0}, {1015, 7.5, 0}, {1023, 8.5, 0}, {1024, 9.5, 0},
        {1025, 11, 0}, {1026, 12, 0}, {1027, 13, 0}, {1028, 14, 0},
        {1091, 15.5, 0}, {1092, 16.5, 0}, {1093, 17.5, 0},
        {1043, 13, 1, 2},
        {1094, 15.5, 1}, {1095, 16.5, 1}, {1096, 17.5, 1},
        {1104, 19, 1}, {1105, 20, 1}, {1106, 21, 1}, {1107, 22, 1},
        {1056, 0, 2, 1.5}, {1042, 13.5, 2, 1.5},
        {1097, 15.5, 2}, {1098, 16.5, 2}, {1099, 17.5, 2},
        {1108, 19, 2}, {1109, 20, 2}, {1110, 21, 2}, {1111, 22, 2, 1, 2},
        {1069, 0, 3, 1.75}, {1070, 12.75, 3, 2.25},
        {1112, 19, 3}, {1113, 20, 3}, {1114, 21, 3},
        {1082, 0, 4, 2.25}, {1081, 12.25, 4, 2.75}, {1103, 16.5, 4},
        {1115, 19, 4}, {1116, 20, 4}, {1117, 21, 4}, {1118, 22, 4, 1, 2},
        {1083, 0, 5, 1.25}, {1084, 1.25, 5, 1.25}, {1085, 2.5, 5, 1.25}, {1090, 3.75, 5, 6.25},
        {1086, 10, 5}, {kFnControlId, 11, 5}, {1088, 12, 5}, {1087, 13, 5}, {1089, 14, 5},
        {1100, 15.5, 5}, {1101, 16.5, 5}, {1102, 17.5, 5},
        {1120, 19, 5, 2}, {1119, 21, 5},
    };
    // The letter and number rows run in control-id order.
    const int numberRow[] = {1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041};
    // Thirteen one-unit keys fill columns 0 to 13, and control 1043 in the list above takes 13 to
    // 15.
    for (int i = 0; i < 13; ++i) s.push_back({numberRow[i], static_cast<double>(i), 1});
    // In this loop and the next two, the start column is the width of the key that opens the row:
    // 1.5, 1.75 and 2.25. The last key here is 1055 at column 12.5.
    for (int i = 0; i < 12; ++i) s.push_back({1044 + i, 1.5 + i, 2});
    for (int i = 0; i < 11; ++i) s.push_back({1058 + i, 1.75 + i, 3});
    // Ids 1071 to 1080 end at column 12.25, where 1081 starts. A longer run would list 1081 twice,
    // and the hash in AddKeyboard would keep the later spot.
    for (int i = 0; i < 10; ++i) s.push_back({1071 + i, 2.25 + i, 4});
    return s;
  }();
  return spots;
}

// The function row stands apart from the rest by kRowGap. Row 0 starts at 76 and its unit ends at
// 116; row 1 starts at 76 + 16 + 40 = 132, and row 5 at 292.
int RowTop(int row) { return kFRowY + (row == 0 ? 0 : kRowGap + row * kUnit); }

// Turns a place in key units into the pixel rectangle of the cap itself, inside its unit. Columns
// may be negative, which AddKeyboard uses for the G keys.
QRect CapRect(double column, int row, double width, double height) {
  const int left = kBlockX + static_cast<int>(std::lround(column * kUnit));
  // Both edges are rounded from the block's left edge, not the width on its own, so a key's right
  // edge and its neighbour's left edge come from the same sum and cannot drift apart.
  const int right = kBlockX + static_cast<int>(std::lround((column + width) * kUnit));
  const int top = RowTop(row);
  const int bottom = top + static_cast<int>(std::lround(height * kUnit));
  // The gap comes off all four sides. Control 1056 (column 0, row 2, width 1.5) spans 120 to 180
  // and 172 to 212, which gives a cap at 122,174 of 56 by 36; two neighbouring caps are 4 pixels
  // apart.
  return QRect(left + kCapGap, top + kCapGap, right - left - 2 * kCapGap,
               bottom - top - 2 * kCapGap);
}

// Walks the program's own key buttons and looks up a spot for each, so the element order follows
// KeyButtons() and not the spot table. A button without a spot stops the run; a spot without a
// button is passed over silently.
void AddKeyboard(std::vector<Element>& e) {
  QHash<int, const KeySpot*> spotOf;
  for (const KeySpot& spot : KeySpots()) spotOf.insert(spot.controlId, &spot);
  for (const KeyButton& key : KeyButtons()) {
    const KeySpot* spot = spotOf.value(key.controlId);
    if (!spot) throw std::runtime_error("no place in the keyboard picture for control " +
                                        std::to_string(key.controlId));
    // Fn has a fixed skin key instead of one derived from its code. A code without a table row
    // falls back to row 0, and if that repeated a key already placed, CheckAgainstCatalog in
    // main.cpp would reject the layout.
    const std::string skinKey = key.controlId == kFnControlId
                                    ? std::string("KEY_FN")
                                    : KeyButtonSkinKey(RowOfCode(key.code).value_or(0));
    e.push_back({skinKey, CapRect(spot->column, spot->row, spot->width, spot->height), Look::kKey});
  }
  // D1..D6 stand where F1..F4 do, six in the width of four, each with the
  // gaps around its cap (the two groups are never shown together). Their
  // faces lie in the state pictures right of the window, below the arrows.
  const int dLeft = kBlockX + 2 * kUnit;
  // F1 to F4 cover columns 2 to 6, so the group spans x 200 to 360.
  const int dWidth = 4 * kUnit;
  for (int i = 0; i < kExtraKeyCount; ++i) {
    // Dividing as double and rounding each edge spreads the remainder: with six keys the edges
    // fall at 200, 227, 253, 280, 307, 333 and 360, giving widths of 26 or 27 and no holes.
    // Integer division would truncate first.
    const int left = dLeft + static_cast<int>(std::lround(i * dWidth / double(kExtraKeyCount)));
    const int right = dLeft + static_cast<int>(std::lround((i + 1) * dWidth / double(kExtraKeyCount)));
    const QRect place(left, RowTop(0), right - left, kUnit);
    // The faces form three columns, 30 pixels apart, and rows 50 apart, enough for caps at most 27
    // wide and 40 high. For D5, i = 4 gives 1140,140. The face takes its size from the place, so
    // the two always match.
    const QRect face(QPoint(kMainSize.width() + 10 + (i % 3) * 30, 90 + (i / 3) * 50), place.size());
    e.push_back({"KEY_D" + std::to_string(i + 1), place, Look::kKey, {}, Glyph::kNone, 0, face});
  }
  // G1..G5 stand in a column left of the main block; G6..G9 are never
  // enabled by the window, so this skin leaves them out.
  for (int n = 1; n <= 9; ++n) {
    const std::string key = "FUNC_G" + std::to_string(n);
    if (n <= 5) {
      // Column -1.5 puts the unit at x 60 to 100, 20 pixels clear of the main block. Using n as
      // the row lines G1 up with the number row and G5 with the space bar row.
      e.push_back({key, CapRect(-1.5, n, 1, 1), Look::kGKey, QStringLiteral("G%1").arg(n)});
    } else {
      // The entry is kept although nothing is placed: the catalog check counts the key as present,
      // and WriteIni ignores the empty rectangle.
      e.push_back({key, {}, Look::kUnused});
    }
  }
  // Lock lights above the numeric pad.
  const char* locks[] = {"LOCK_CAPS", "LOCK_NUM", "LOCK_SCROLL", "LOCK_AB"};
  const char* lockText[] = {"CAPS", "NUM", "SCRL", "AB"};
  // The lights sit over pad columns 19 to 22, each 2 pixels in from its unit's sides. They end at
  // y 106, above the pad's first row at 132.
  for (int i = 0; i < 4; ++i) {
    e.push_back({locks[i], QRect(kBlockX + (19 + i) * kUnit + 2, kFRowY + 8, kUnit - 4, 22),
                 Look::kIndicator, lockText[i]});
  }
}

void AddTitleBar(std::vector<Element>& e) {
  e.push_back({"ORIVEL_VER", QRect(214, 19, 50, 18), Look::kPill, "v0.1"});
  const char* profiles[] = {"FUNC_PROFILE1", "FUNC_PROFILE2", "FUNC_PROFILE3"};
  // Tabs start at 384, 488 and 592, 4 pixels apart, and the last ends at 692, before the link at
  // 712.
  for (int i = 0; i < 3; ++i) e.push_back({profiles[i], QRect(384 + i * 104, 11, 100, 30), Look::kTab});
  e.push_back({"ORIVEL_LINK", QRect(712, 14, 112, 24), Look::kLink, "halvoren.example"});
  e.push_back({"CONTROL_Network", QRect(836, 12, 28, 28), Look::kBare, {}, Glyph::kGlobe});
  e.push_back({"CONTROL_Facebook", QRect(868, 12, 28, 28), Look::kBare, {}, Glyph::kChat});
  e.push_back({"CONTROL_twitter", QRect(900, 12, 28, 28), Look::kBare, {}, Glyph::kShare});
  e.push_back({"CONTROL_MENU", QRect(944, 12, 32, 28), Look::kIcon, {}, Glyph::kMenu});
  e.push_back({"CONTROL_HELP", QRect(980, 12, 32, 28), Look::kIcon, {}, Glyph::kHelp});
  e.push_back({"CONTROL_MINIMIZE", QRect(1016, 12, 32, 28), Look::kIcon, {}, Glyph::kMinimize});
  e.push_back({"CONTROL_CLOSE", QRect(1052, 12, 32, 28), Look::kCloseIcon, {}, Glyph::kClose});
}

void AddLightingPanel(std::vector<Element>& e) {
  // Shorthand for controls drawn at run time. The key is copied into the element's string, so a
  // pointer that is valid just for the call is enough; the calls below rely on that when they pass
  // c_str() of a temporary string.
  const auto bare = [&](const char* key, QRect r) { e.push_back({key, r, Look::kBare}); };
  // Row 1: panel switch, its label, the mode list and the busy indicator.
  bare("CONTROL_DengStaPic", QRect(62, 372, 54, 26));
  bare("CONTROL_DengStatic", QRect(124, 372, 96, 26));
  bare("CONTROL_XGcombox", QRect(224, 372, 240, 26));
  bare("CONTROL_JDTStatic", QRect(664, 372, 26, 26));
  // Row 2: brightness and speed.
  bare("CONTROL_LightStatic", QRect(62, 414, 90, 22));
  bare("CONTROL_LightSlider", QRect(156, 414, 150, 22));
  bare("CONTROL_SpeedStatic", QRect(340, 414, 70, 22));
  bare("CONTROL_SpeedSlider", QRect(414, 414, 150, 22));
  // Row 3: direction (one place for every mode), then colour set A, whose
  // place colour set B shares: no mode shows both.
  for (const char* suffix : {"", "2", "3"}) {
    // Three sets of direction controls with the suffixes "", "2" and "3" get the same rectangles,
    // so nine elements lie on three places.
    bare((std::string("CONTROL_BLFXStatic") + suffix).c_str(), QRect(62, 454, 90, 26));
    bare((std::string("CONTROL_BLFXLStaPic") + suffix).c_str(), QRect(156, 454, 30, 26));
    bare((std::string("CONTROL_BLFXRStaPic") + suffix).c_str(), QRect(190, 454, 30, 26));
  }
  for (const char* set : {"HX", "FY"}) {
    const std::string s(set);
    const bool a = s == "HX";
    // The names are spelled out for each set because their capitals differ (HXysStatic,
    // FYYSStatic) and the catalog check compares keys exactly. Label, button and picture heights
    // of 26, 22 and 20 are centred on one line by starting at 454, 456 and 457.
    bare((std::string("CONTROL_") + (a ? "HXysStatic" : "FYYSStatic")).c_str(), QRect(340, 454, 70, 26));
    bare((std::string("CONTROL_") + (a ? "HXysButton" : "FYYSButton")).c_str(), QRect(414, 456, 70, 22));
    bare((std::string("CONTROL_") + (a ? "HXsjsStatic" : "FYSJSStatic")).c_str(), QRect(500, 454, 100, 26));
    bare((std::string("CONTROL_") + (a ? "HXsjsStaPic" : "FYSJSStaPic")).c_str(), QRect(604, 457, 20, 20));
  }
  const char* fourColours[] = {"CONTROL_HONGPIC", "CONTROL_HUANGPIC", "CONTROL_LVPIC", "CONTROL_LANPIC"};
  // Pictures stand at x 156, 188, 220 and 252; the last ends at 278, left of the colour set at
  // 340.
  for (int i = 0; i < 4; ++i) bare(fourColours[i], QRect(156 + i * 32, 454, 26, 26));
  // Rows 3 and 4 in the per-key mode, which shows no direction or colour set.
  bare("CONTROL_USERysStatic", QRect(62, 454, 90, 26));
  bare("CONTROL_USERysButton", QRect(156, 456, 70, 22));
  bare("CONTROL_USERjsStatic", QRect(250, 454, 90, 26));
  bare("CONTROL_USERjsButton", QRect(344, 456, 70, 22));
  bare("CONTROL_USERgjStatic", QRect(62, 496, 90, 26));
  bare("CONTROL_USERgjStaPic1", QRect(156, 496, 30, 26));
  bare("CONTROL_USERgjStaPic2", QRect(190, 496, 30, 26));
  bare("CONTROL_umCombo", QRect(240, 496, 220, 26));
  // The number boxes and the controls the window never shows are left out.
  for (const char* key : {"COLOR_R", "COLOR_G", "COLOR_B", "CONTROL_RGBStatic", "CONTROL_JTysStatic",
                          "CONTROL_JTysButton", "CONTROL_FYCFStatic", "CONTROL_FYdjcfStatic",
                          "CONTROL_FYggcfStatc", "CONTROL_FYdjcfStaPic", "CONTROL_FYggcfStaPic",
                          "CONTROL_TSysStatic", "CONTROL_TSysButton", "CONTROL_TSsjsStatic",
                          "CONTROL_TSsjsStaPic", "CONTROL_CDysStatic", "CONTROL_CDysButton",
                          "CONTROL_CDsjsStatic", "CONTROL_CDsjsStaPic"}) {
    // Unused keys must still be listed, or the catalog check would report them as having no place.
    // Giving one a real place means moving it out of this list, since a key entered twice is an
    // error.
    e.push_back({key, {}, Look::kUnused});
  }
  for (int n = 1; n <= 8; ++n) e.push_back({"CONTROL_Color" + std::to_string(n), {}, Look::kUnused});
}

// The rows share a left edge at 734 and a right edge at 1038: the last rate button ends at 994 +
// 44, and OK at 940 + 98. Keep both edges when resizing a control.
void AddDevicePanel(std::vector<Element>& e) {
  e.push_back({"CONTROL_UsbStatic", QRect(734, 372, 110, 26), Look::kBare});
  const char* rates[] = {"FUNC_REPORT1", "FUNC_REPORT2", "FUNC_REPORT3", "FUNC_REPORT4"};
  for (int i = 0; i < 4; ++i) {
    // The digit on the face is the button's position from 1 to 4, in step with the number in its
    // key.
    e.push_back({rates[i], QRect(850 + i * 48, 372, 44, 26), Look::kButton, QString::number(i + 1)});
  }
  e.push_back({"FUNC_PROFILES", QRect(734, 410, 148, 30), Look::kButton, "Profile library", Glyph::kFolder});
  e.push_back({"FUNC_MACRO", QRect(890, 410, 148, 30), Look::kButton});
  // This arrow and RIGHT_ARROW are 16 by 26, the size of the sprites listed in MainLayout; a
  // change of size has to be made in both.
  e.push_back({"LEFT_ARROW", QRect(734, 448, 16, 26), Look::kBare});
  e.push_back({"FLIP_1", QRect(752, 448, 26, 26), Look::kIcon, {}, Glyph::kLeft});
  // The flip picture: F1-F4 normally, D1-D6 in its extra (flipped) state.
  e.push_back({"FLIP_0", QRect(780, 448, 64, 26), Look::kPill, "F1-F4|D1-D6"});
  e.push_back({"FLIP_2", QRect(846, 448, 26, 26), Look::kIcon, {}, Glyph::kRight});
  e.push_back({"RIGHT_ARROW", QRect(874, 448, 16, 26), Look::kBare});
  e.push_back({"FUNC_DEFAULT", QRect(942, 448, 96, 26), Look::kButton});
  e.push_back({"CONTROL2_APPLY", QRect(734, 500, 98, 34), Look::kButton});
  e.push_back({"CONTROL_CANCEL", QRect(837, 500, 98, 34), Look::kButton});
  e.push_back({"CONTROL_OK", QRect(940, 500, 98, 34), Look::kPrimary});
  // The hidden profile-menu button has no place in this skin.
  e.push_back({"FUNC_SWITCH", {}, Look::kUnused});
}

// ---- Composite editor -------------------------------------------------------

constexpr QSize kCompositeSize(520, 420);

// ---- Profile library --------------------------------------------------------

constexpr QSize kProfileSize(480, 340);

}  // namespace

// Scans the list and returns the first match, or null when the key is absent. The pointer refers
// into this layout, so it ends with the layout or when the list is changed. A control left out of
// the skin is found too, with an empty rectangle, so test its look before using the place.
const Element* WindowLayout::Find(const std::string& key) const {
  for (const Element& element : elements) {
    if (element.key == key) return &element;
  }
  return nullptr;
}

// Assembles the main window. The braces follow the field order of WindowLayout; the three empty
// ones are the extras, elements and sprites filled in below.
WindowLayout MainLayout() {
  WindowLayout w{"main", "Main.ini", kMainSize, "main_bg.jpg", "main_mask.bmp", {}, {}, {}};
  const StateFiles files{"main_normal.jpg", "main_over.jpg", "main_down.jpg", "main_disable.jpg",
                         "main_extra.jpg"};
  // These pairs go into [SCREEN] as they are. Generate in main.cpp reads the five state keys back
  // from here to learn which pictures to draw, so the skin file and the pictures name the same
  // files.
  w.screenExtras = {{"Link", std::string(kDefaultLinkAddress)},
                    {std::string(kMainStateKeys[0]), files.normal},
                    {std::string(kMainStateKeys[1]), files.hover},
                    {std::string(kMainStateKeys[2]), files.pressed},
                    {std::string(kMainStateKeys[3]), files.disabled},
                    {std::string(kMainStateKeys[4]), files.extra}};
  // The order of these calls is the order of the lines in [BUTTONINFO].
  AddKeyboard(w.elements);
  AddTitleBar(w.elements);
  AddLightingPanel(w.elements);
  AddDevicePanel(w.elements);
  // The arrows beside the flip buttons show sprites kept right of the window
  // in the state pictures: bright while they point the flip's way.
  const int sx = kMainSize.width() + 10;
  // The flags are bright and pointsLeft: UP entries are bright and DOWN entries dim, with the
  // left-pointing ones at y 10 and the right-pointing ones at y 44. They end at y 70, above the D
  // key faces that start at 90. The skin file gets the rectangles but not the flags.
  w.sprites = {
      {"UP_ARROW_LEFT1", QRect(sx, 10, 16, 26), true, true},
      {"UP_ARROW_LEFT2", QRect(sx + 20, 10, 16, 26), true, true},
      {"DOWN_ARROW_LEFT1", QRect(sx + 40, 10, 16, 26), false, true},
      {"DOWN_ARROW_LEFT2", QRect(sx + 60, 10, 16, 26), false, true},
      {"UP_ARROW_RIGHT1", QRect(sx, 44, 16, 26), true, false},
      {"UP_ARROW_RIGHT2", QRect(sx + 20, 44, 16, 26), true, false},
      {"DOWN_ARROW_RIGHT1", QRect(sx + 40, 44, 16, 26), false, false},
      {"DOWN_ARROW_RIGHT2", QRect(sx + 60, 44, 16, 26), false, false},
  };
  return w;
}

// Has no extras, sprites or separate faces, so its skin file gets no [BUTTONINFO2] section. Its
// state picture names come from ProfileStateFiles() instead of the layout.
WindowLayout ProfileLayout() {
  WindowLayout w{"profile", "Profile.ini", kProfileSize, "profile_bg.jpg", "profile_mask.bmp", {}, {}, {}};
  // Some keys, such as CONTROL_OK, also occur in the other windows; a key has to be unique within
  // one layout only. The bottom buttons end at 362 + 98 = 460, flush with the list's right edge.
  w.elements = {
      {"PROGRAM_LIST", QRect(20, 56, 440, 194), Look::kBare},
      {"FUNC_ADD", QRect(20, 262, 90, 28), Look::kButton, "Add", Glyph::kPlus},
      {"FUNC_LOAD", QRect(116, 262, 90, 28), Look::kButton, "Load", Glyph::kFolder},
      {"FUNC_DELETE", QRect(212, 262, 90, 28), Look::kButton, "Delete", Glyph::kMinus},
      {"CONTROL2_APPLY", QRect(156, 298, 98, 32), Look::kButton, "Apply"},
      {"CONTROL_CANCEL", QRect(259, 298, 98, 32), Look::kButton, "Cancel"},
      {"CONTROL_OK", QRect(362, 298, 98, 32), Look::kPrimary, "OK"},
  };
  return w;
}

WindowLayout CompositeLayout() {
  WindowLayout w{"composite", "Composite.ini", kCompositeSize, "composite_bg.jpg",
                 "composite_mask.bmp", {}, {}, {}};
  // Page values are combined as bits, so one heading entry can serve three pages while the macro
  // page has its own heading.
  constexpr unsigned kNotMacro = kKeyPage | kMediaPage | kFunctionPage;
  // Entries without a page value keep 0 and belong to all pages: the panel, title, tabs and bottom
  // buttons. Entries of different pages may share a place, as the hint texts at 32,128 do, so a
  // new page control needs its page value or it would count for all of them. Page controls stay
  // inside the panel, x 16 to 504 and y 92 to 360.
  w.elements = {
      {"CONTROL_MASK", QRect(16, 92, 488, 268), Look::kArea},
      {"CONTROL_TITLE", QRect(16, 8, 300, 36), Look::kTitle},
      {"CONTROL_OSK", QRect(470, 12, 34, 28), Look::kIcon, {}, Glyph::kKeyboard},
      {"CONTROL_KEY", QRect(16, 52, 108, 32), Look::kTab},
      {"CONTROL_MACRO", QRect(128, 52, 108, 32), Look::kTab},
      {"CONTROL_MEDIA", QRect(240, 52, 108, 32), Look::kTab},
      {"CONTROL_FUNCTION", QRect(352, 52, 108, 32), Look::kTab},
      {"CONTROL_CLEAR", QRect(468, 54, 36, 28), Look::kIcon, {}, Glyph::kEraser},
      {"CONTROL_OK", QRect(300, 374, 100, 34), Look::kPrimary},
      {"CONTROL_CANCEL", QRect(404, 374, 100, 34), Look::kButton},
      // Single key page.
      {"KEY_SETTING", QRect(32, 102, 456, 22), Look::kBare, {}, Glyph::kNone, kNotMacro},
      {"TISHI_SINGLE_STATIC", QRect(32, 128, 456, 40), Look::kBare, {}, Glyph::kNone, kKeyPage},
      {"FUNC_KEY_RADIO_KB", QRect(40, 183, 18, 18), Look::kBare, {}, Glyph::kNone, kKeyPage},
      {"FUNC_KEY_RADIO_KB_STATIC", QRect(64, 180, 120, 24), Look::kBare, {}, Glyph::kNone, kKeyPage},
      {"FUNC_KEY_INPUT", QRect(190, 178, 290, 28), Look::kBare, {}, Glyph::kNone, kKeyPage},
      {"FUNC_KEY_RADIO_MOU", QRect(40, 227, 18, 18), Look::kBare, {}, Glyph::kNone, kKeyPage},
      {"FUNC_KEY_RADIO_MOU_STATIC", QRect(64, 224, 120, 24), Look::kBare, {}, Glyph::kNone, kKeyPage},
      {"FUNC_KEY_COMBO_MOU", QRect(190, 222, 290, 28), Look::kBare, {}, Glyph::kNone, kKeyPage},
      // Macro page.
      {"MARCO_NAME_SETTING", QRect(32, 100, 200, 22), Look::kBare, {}, Glyph::kNone, kMacroPage},
      {"FUNC_MACRO_LIST", QRect(32, 126, 168, 26), Look::kBare, {}, Glyph::kNone, kMacroPage},
      {"FUNC_MACRO_ADD", QRect(204, 126, 28, 26), Look::kIcon, {}, Glyph::kPlus, kMacroPage},
      {"FUNC_MACRO_DELETE", QRect(236, 126, 28, 26), Look::kIcon, {}, Glyph::kMinus, kMacroPage},
      {"FUNC_MACRO_LIST2", QRect(32, 160, 232, 190), Look::kBare, {}, Glyph::kNone, kMacroPage},
      {"FUNC_MACRO_RECORD", QRect(276, 126, 212, 30), Look::kPrimary, {}, Glyph::kNone, kMacroPage},
      {"FUNC_MACRO_UP_TOP", QRect(276, 166, 104, 26), Look::kButton, {}, Glyph::kNone, kMacroPage},
      {"FUNC_MACRO_UP", QRect(384, 166, 104, 26), Look::kButton, {}, Glyph::kNone, kMacroPage},
      {"FUNC_MACRO_DOWN", QRect(276, 198, 104, 26), Look::kButton, {}, Glyph::kNone, kMacroPage},
      {"FUNC_MACRO_DOWN_BOTTOM", QRect(384, 198, 104, 26), Look::kButton, {}, Glyph::kNone, kMacroPage},
      {"FUNC_MACRO_DELETE2", QRect(276, 230, 104, 26), Look::kButton, {}, Glyph::kNone, kMacroPage},
      {"FUNC_MACRO_CLEAR", QRect(384, 230, 104, 26), Look::kButton, {}, Glyph::kNone, kMacroPage},
      {"FUNC_MACRO_RECORD_DELAY", QRect(276, 272, 18, 18), Look::kBare, {}, Glyph::kNone, kMacroPage},
      {"FUNC_MACRO_RECORD_DELAY2", QRect(300, 270, 188, 22), Look::kBare, {}, Glyph::kNone, kMacroPage},
      {"FUNC_MACRO_CYCLES_PROMPT", QRect(276, 306, 100, 22), Look::kBare, {}, Glyph::kNone, kMacroPage},
      {"FUNC_MACRO_CYCLES", QRect(380, 304, 108, 26), Look::kBare, {}, Glyph::kNone, kMacroPage},
      // Multimedia and function pages.
      {"MEDIA_SETTING_TISHI", QRect(32, 128, 456, 40), Look::kBare, {}, Glyph::kNone, kMediaPage},
      {"FUNC_MEDIA_SELECT", QRect(32, 178, 300, 28), Look::kBare, {}, Glyph::kNone, kMediaPage},
      {"FUNCTION_KEY_SETTING_TISHI", QRect(32, 128, 456, 40), Look::kBare, {}, Glyph::kNone, kFunctionPage},
      {"FUNC_FUNCTION_SELECT", QRect(32, 178, 300, 28), Look::kBare, {}, Glyph::kNone, kFunctionPage},
  };
  return w;
}

}  // namespace tolvaren::skingen
