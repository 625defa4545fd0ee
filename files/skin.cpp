/*
 * Turns the text values of a skin's INI file into rectangles, control positions, picture paths and
 * key names. Each placement function fetches its value through ReadSkinRect, passes the numbers on
 * to the widget and returns the rectangle it placed the control by, so the caller needs no second
 * read. Bad input never raises an error here: unreadable numbers stay 1, and refused picture names
 * give an empty path.
 */
#include "files/skin.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <limits>

#include "files/ini_file.h"

namespace tolvaren {
namespace fs = std::filesystem;

namespace {

// Reads one signed decimal number the way "%d" does: blanks first, then an
// optional sign and digits. Advances pos only on success; clamps to int.
bool ReadNumber(std::string_view text, std::size_t& pos, int& out) {
  std::size_t i = pos;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t digits = i;
  long long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Growth stops once the value passes the int range, so a long run of digits cannot overflow;
    // the rest are still consumed. "99999999999" stops at 9999999999 and is clamped to 2147483647
    // below.
    if (value <= std::numeric_limits<int>::max()) value = value * 10 + (text[i] - '0');
    ++i;
  }
  // A lone sign or blanks without digits fail here, before pos and out are touched, so the
  // caller's default survives.
  if (i == digits) return false;
  if (negative) value = -value;
  constexpr long long kMin = std::numeric_limits<int>::min();
  constexpr long long kMax = std::numeric_limits<int>::max();
  out = static_cast<int>(value < kMin ? kMin : (value > kMax ? kMax : value));
  pos = i;
  return true;
}

}  // namespace

SkinRect ParseSkinRect(std::string_view value) {
  std::array<int, 4> numbers{1, 1, 1, 1};
  std::size_t pos = 0;
  for (std::size_t n = 0; n < numbers.size(); ++n) {
    if (n > 0) {
      // The first gap ends the parse, and later numbers are not tried: "5,,7,8" gives 5,1,1,1.
      // Blanks are skipped only before a number, so "5 ,6" also stops after the 5.
      if (pos >= value.size() || value[pos] != ',') break;
      ++pos;
    }
    if (!ReadNumber(value, pos, numbers[n])) break;
  }
  return SkinRect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

SkinRect ReadSkinRect(const fs::path& ini, std::string_view section, std::string_view key) {
  return ParseSkinRect(ReadIniString(ini, section, key, kSkinGeometryDefault));
}

SkinRect PlaceImageButton(SkinImageButton& button, const fs::path& ini, std::string_view section,
                          std::string_view key) {
  const SkinRect rect = ReadSkinRect(ini, section, key);
  button.SetSkinGeometry(rect);
  button.SetFaceOffset(rect.x, rect.y);
  // Only x and y decide, so "1,1,50,20" disables the button too, after it has been placed.
  if (rect.Unused()) button.DisableSkinButton();
  return rect;
}

SkinRect PlaceControl(SkinControl& control, const fs::path& ini, std::string_view section,
                      std::string_view key) {
  const SkinRect rect = ReadSkinRect(ini, section, key);
  control.SetSkinGeometry(rect);
  return rect;
}

SkinRect PlaceControlAt(SkinControl& control, const fs::path& ini, std::string_view section,
                        std::string_view key) {
  const SkinRect rect = ReadSkinRect(ini, section, key);
  // The width and height read are returned but not applied.
  control.MoveSkinControl(rect.x, rect.y);
  return rect;
}

SkinRect PlaceArrowButton(SkinImageButton& button, const fs::path& ini, std::string_view section,
                          std::string_view key, std::string_view section2, std::string_view key2) {
  const SkinRect rect = ReadSkinRect(ini, section, key);
  button.SetSkinGeometry(rect);
  const SkinRect face = ReadSkinRect(ini, section2, key2);
  // Unlike PlaceImageButton, this leaves the button enabled whatever the values are.
  button.SetFaceOffset(face.x, face.y);
  return rect;
}

SkinScreen ReadSkinScreen(const fs::path& ini) {
  SkinScreen screen;
  screen.main = ReadIniString(ini, kSkinScreenSection, "Main", "");
  // Main must be read first, because its value is the default for Mask.
  screen.mask = ReadIniString(ini, kSkinScreenSection, "Mask", screen.main);
  screen.link = ReadIniString(ini, kSkinScreenSection, "Link", kDefaultLinkAddress);
  return screen;
}

fs::path ResolveSkinPicture(const fs::path& ini, std::string_view name) {
  std::string portable(name);
  for (char& c : portable) {
    if (c == '\\') c = '/';
  }
  // Normalizing first lets harmless detours pass: "a/../b.bmp" becomes "b.bmp", while
  // "a/../../b.bmp" becomes "../b.bmp" and is refused below. The check works on the text alone, so
  // the picture need not exist.
  const fs::path relative = fs::path(portable).lexically_normal();
  if (relative.empty() || relative.has_root_path() || relative.has_root_name()) return {};
  for (const auto& part : relative) {
    if (part == "..") return {};
  }
  return ini.parent_path() / relative;
}

std::string KeyButtonSkinKey(int row) {
  std::array<char, 16> key{};
  // The mask keeps the number to three digits: row 26 gives "KEY_01A", and row 4096 wraps to
  // "KEY_000".
  std::snprintf(key.data(), key.size(), "KEY_%03X", static_cast<unsigned>(row) & 0xFFFu);
  return key.data();
}

}  // namespace tolvaren
