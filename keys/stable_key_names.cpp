/*
 * Converts between key codes and fixed English names that do not depend on the language file. Both
 * directions scan the same table from the top and stop at the first match: codes are compared
 * exactly, names without regard to case. Since codes and names are each unique in the table, a
 * name obtained from a code leads back to that code. G keys of the second bank carry the prefix
 * "B:", while those of the first are listed bare and may also be given with "A:".
 */
#include "keys/stable_key_names.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tolvaren {
namespace {

// Names must stay distinct even when case is ignored, or the later row could not be reached by
// name. The digit names are those of the number row's keys, not codes: "1" is 0x002 and "0" is
// 0x00B. No name may start with "A:", because CodeOfStableName strips that prefix before it
// searches.
constexpr StableKeyName kNames[] = {
    {0x001, "Esc"},         {0x002, "1"},           {0x003, "2"},           {0x004, "3"},
    {0x005, "4"},           {0x006, "5"},           {0x007, "6"},           {0x008, "7"},
    {0x009, "8"},           {0x00A, "9"},           {0x00B, "0"},           {0x00C, "Minus"},
    {0x00D, "Equal"},       {0x00E, "Backspace"},   {0x00F, "Tab"},         {0x010, "Q"},
    {0x011, "W"},           {0x012, "E"},           {0x013, "R"},           {0x014, "T"},
    {0x015, "Y"},           {0x016, "U"},           {0x017, "I"},           {0x018, "O"},
    {0x019, "P"},           {0x01A, "LeftBracket"}, {0x01B, "RightBracket"}, {0x01C, "Enter"},
    {0x01D, "LCtrl"},       {0x01E, "A"},           {0x01F, "S"},           {0x020, "D"},
    {0x021, "F"},           {0x022, "G"},           {0x023, "H"},           {0x024, "J"},
    {0x025, "K"},           {0x026, "L"},           {0x027, "Semicolon"},   {0x028, "Quote"},
    {0x029, "Grave"},       {0x02A, "LShift"},      {0x02B, "Backslash"},   {0x02C, "Z"},
    {0x02D, "X"},           {0x02E, "C"},           {0x02F, "V"},           {0x030, "B"},
    {0x031, "N"},           {0x032, "M"},           {0x033, "Comma"},       {0x034, "Period"},
    {0x035, "Slash"},       {0x036, "RShift"},      {0x037, "NumMultiply"}, {0x038, "LAlt"},
    {0x039, "Space"},       {0x03A, "CapsLock"},    {0x03B, "F1"},          {0x03C, "F2"},
    {0x03D, "F3"},          {0x03E, "F4"},          {0x03F, "F5"},          {0x040, "F6"},
    {0x041, "F7"},          {0x042, "F8"},          {0x043, "F9"},          {0x044, "F10"},
    {0x045, "Pause"},       {0x046, "ScrollLock"},  {0x047, "Num7"},        {0x048, "Num8"},
    {0x049, "Num9"},        {0x04A, "NumMinus"},    {0x04B, "Num4"},        {0x04C, "Num5"},
    {0x04D, "Num6"},        {0x04E, "NumPlus"},     {0x04F, "Num1"},        {0x050, "Num2"},
    {0x051, "Num3"},        {0x052, "Num0"},        {0x053, "NumDecimal"},  {0x054, "SysReq"},
    {0x056, "K45"},         {0x057, "F11"},         {0x058, "F12"},         {0x064, "F13"},
    {0x070, "Roma"},        {0x071, "KL"},          {0x072, "KR"},          {0x073, "K56"},
    {0x079, "Chg"},         {0x07B, "NChg"},        {0x07D, "K14"},         {0x07E, "K107"},
    {0x110, "PrevTrack"},   {0x119, "NextTrack"},   {0x11C, "NumEnter"},    {0x11D, "RCtrl"},
    {0x120, "Mute"},        {0x121, "Calc"},        {0x122, "PlayPause"},   {0x124, "StopPlay"},
    {0x12E, "VolumeDown"},  {0x130, "VolumeUp"},    {0x132, "WWWHome"},     {0x135, "NumDivide"},
    {0x137, "PrintScreen"}, {0x138, "RAlt"},        {0x145, "NumLock"},     {0x146, "Break"},
    {0x147, "Home"},        {0x148, "Up"},          {0x149, "PageUp"},      {0x14B, "Left"},
    {0x14D, "Right"},       {0x14F, "End"},         {0x150, "Down"},        {0x151, "PageDown"},
    {0x152, "Insert"},      {0x153, "Delete"},      {0x15B, "LWin"},        {0x15C, "RWin"},
    {0x15D, "App"},         {0x15E, "Power"},       {0x15F, "Sleep"},       {0x161, "WheelUp"},
    {0x162, "WheelDown"},   {0x163, "Wake"},        {0x165, "WWWSearch"},   {0x166, "WWWFavorite"},
    {0x167, "WWWRefresh"},  {0x168, "WWWStop"},     {0x169, "WWWForward"},  {0x16A, "WWWBack"},
    {0x16B, "MyPC"},        {0x16C, "Mail"},        {0x16D, "MediaPlayer"}, {0x16E, "PanLeft"},
    {0x16F, "PanRight"},    {0x170, "DoubleClick"}, {0x171, "MouseLeft"},   {0x172, "MouseRight"},
    {0x173, "MouseMiddle"}, {0x174, "ZoomOut"},     {0x175, "ZoomIn"},      {0x176, "Copy"},
    {0x177, "Cut"},         {0x178, "Paste"},       {0x179, "Minimize"},    {0x17A, "Maximize"},
    {0x17B, "Word"},        {0x17C, "Excel"},       {0x17D, "PowerPoint"},  {0x17E, "Calendar"},
    {GKeyCode(1), "G1"},    {GKeyCode(2), "G2"},    {GKeyCode(3), "G3"},    {GKeyCode(4), "G4"},
    {GKeyCode(5), "G5"},    {GKeyCode(6), "G6"},    {GKeyCode(7), "G7"},    {GKeyCode(8), "G8"},
    {GKeyCode(9), "G9"},    {GKeyCode(10), "B:G1"}, {GKeyCode(11), "B:G2"}, {GKeyCode(12), "B:G3"},
    {GKeyCode(13), "B:G4"}, {GKeyCode(14), "B:G5"}, {GKeyCode(15), "B:G6"}, {GKeyCode(16), "B:G7"},
    {GKeyCode(17), "B:G8"}, {GKeyCode(18), "B:G9"},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // The four-iterator form also compares lengths, so "Num" does not match "Num1" and a shorter
  // argument is not read past its end.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // std::tolower is undefined for negative values other than EOF, which a plain char can hold
    // for non-ASCII bytes; hence the casts.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::span<const StableKeyName> StableKeyNames() { return kNames; }

std::string_view StableNameOfCode(KeyCode code) {
  const auto it = std::find_if(std::begin(kNames), std::end(kNames),
                               [code](const StableKeyName& n) { return n.code == code; });
  // An empty view means the code has no row, as for key::kNone; no row has an empty name, so the
  // two can't be confused.
  return it == std::end(kNames) ? std::string_view() : it->name;
}

// Takes the whole name as it stands, without trimming spaces. Unknown and empty names give
// nullopt, and key::kNone is never returned because no row holds it.
std::optional<KeyCode> CodeOfStableName(std::string_view name) {
  // Bank A may be named like bank B.
  if (name.size() > 2 && SameIgnoringCase(name.substr(0, 2), "A:")) {
    // The remainder goes through the full lookup, so "a:g3" becomes "g3" and gives 514. A bare
    // "A:" is too short to get here and finds no row below.
    const std::optional<KeyCode> code = CodeOfStableName(name.substr(2));
    // The prefix is valid only for G1..G9 of bank A, codes 512..520. "A:Esc" fails the G key test,
    // and "A:B:G1" resolves to 521, which is GKeyCode(10), and is refused too.
    if (code && IsGKey(*code) && *code < GKeyCode(10)) return code;
    return std::nullopt;
  }
  // Bank B names need no special case, as their prefix is part of the stored name: "b:g1" matches
  // "B:G1" and gives 521.
  for (const StableKeyName& n : kNames)
    if (SameIgnoringCase(n.name, name)) return n.code;
  return std::nullopt;
}

}  // namespace tolvaren
