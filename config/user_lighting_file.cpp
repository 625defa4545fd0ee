/*
 * Reads and writes a sectioned text file of user lighting modes through an IniDocument kept in
 * memory. Getters look a value up there and fall back to a default when it is absent, so they
 * never touch the disk. Setters build the section and key text and hand a small edit to Change,
 * which applies it to memory and to a fresh read of the file. Load or Parse comes first if the
 * getters are to reflect existing data.
 */
#include "config/user_lighting_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

#include "files/paths.h"
#include "files/utf.h"

namespace tolvaren {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPresentSection = "PRESENTMODE";
constexpr std::string_view kPresentKey = "mode";
constexpr std::string_view kNameSection = "MODENAME";
constexpr std::string_view kToolKey = "tool";
constexpr std::string_view kBaseColourKey = "jcolor";
constexpr std::string_view kFreeColourKey = "color";
constexpr std::string_view kDefaultName = "0";

// Reads up to values.size() comma-separated decimal numbers; the values of
// numbers that are missing or do not parse are left as they were.
void ParseNumbers(std::string_view text, std::span<int> values) {
  // Blanks are skipped before a number and before a comma, so "10 , 20" reads like "10,20".
  const auto skipBlanks = [&] {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    skipBlanks();
    if (i > 0) {
      if (text.empty() || text.front() != ',') return;
      text.remove_prefix(1);
      skipBlanks();
    }
    // from_chars takes a minus sign but rejects a plus, so a leading plus is dropped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The first bad number ends the whole read: "10,,30" sets only the first value, and the 30 is
    // not reached. A number too large for int stops it the same way.
    if (error != std::errc()) return;
    values[i] = number;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  }
}

std::uint8_t ToByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// Channels are clamped after parsing, so "300,-5" over black gives 255,0,0.
Rgb ParseColour(std::string_view text, Rgb fallback) {
  std::array<int, 3> v{fallback.red, fallback.green, fallback.blue};
  ParseNumbers(text, v);
  return {ToByte(v[0]), ToByte(v[1]), ToByte(v[2])};
}

std::string Str(int value) { return std::to_string(value); }

}  // namespace

std::string UserModeSection(int mode) { return "Mode" + Str(mode); }

// Str takes an int, so each channel is written as digits and not as a character.
std::string FormatColour(Rgb c) { return Str(c.red) + "," + Str(c.green) + "," + Str(c.blue); }

std::string FormatKeyEntry(const KeyColourEntry& e) {
  return FormatColour(e.colour) + "," + (e.followsBase ? "1" : "0");
}

UserLightingFile UserLightingFile::OfProfile(int profile) {
  return UserLightingFile(UserLightingFilePath(profile));
}

bool UserLightingFile::Load() { return contents_.Load(path_); }

int UserLightingFile::PresentMode() const {
  std::array<int, 1> index{0};
  ParseNumbers(contents_.Find(kPresentSection, kPresentKey).value_or("0"), index);
  // The result can be used directly as a mode index: a stored 12 or -1 gives 0.
  return index[0] >= 0 && index[0] < kUserModeCount ? index[0] : 0;
}

std::string UserLightingFile::ModeName(int index) const {
  const auto name = contents_.Find(kNameSection, Str(index));
  return CutToChars(name.value_or(std::string(kDefaultName)), kIniValueMaxChars);
}

UserModeSettings UserLightingFile::Settings(int mode) const {
  const std::string section = UserModeSection(mode);
  UserModeSettings settings;
  std::array<int, 1> tool{0};
  ParseNumbers(contents_.Find(section, kToolKey).value_or("0"), tool);
  // Unlike the colours, the tool number is passed on without a range check.
  settings.tool = tool[0];
  settings.baseColour = ParseColour(contents_.Find(section, kBaseColourKey).value_or(""), kBlack);
  settings.freeColour = ParseColour(contents_.Find(section, kFreeColourKey).value_or(""), kBlack);
  return settings;
}

KeyColourEntry UserLightingFile::Key(int mode, int position) const {
  const KeyColourEntry fallback;
  const auto text = contents_.Find(UserModeSection(mode), Str(position));
  if (!text) return fallback;
  // The mark starts at 1, so "10,20,30" follows the base colour and "10,20,30,0" does not.
  std::array<int, 4> v{fallback.colour.red, fallback.colour.green, fallback.colour.blue, 1};
  ParseNumbers(*text, v);
  return {{ToByte(v[0]), ToByte(v[1]), ToByte(v[2])}, v[3] != 0};
}

// The callback runs twice, on memory and then on the file's copy, so it must give the same edit
// each time. The first result is ignored; a false second one skips the save.
bool UserLightingFile::Change(const std::function<bool(IniDocument&)>& change) {
  change(contents_);
  IniDocument onDisk;
  std::error_code error;
  // A missing file passes this test and is created with only the changed values.
  if (!onDisk.Load(path_) && fs::exists(path_, error)) return false;
  return change(onDisk) && onDisk.Save(path_);
}

bool UserLightingFile::WritePresentMode(int index) {
  return Change([&](IniDocument& d) { return d.Set(kPresentSection, kPresentKey, Str(index)); });
}

bool UserLightingFile::WriteModeName(int index, std::string_view name) {
  return Change([&](IniDocument& d) { return d.Set(kNameSection, Str(index), name); });
}

bool UserLightingFile::WriteSettings(int mode, const UserModeSettings& s) {
  const std::string section = UserModeSection(mode);
  return Change([&](IniDocument& d) {
    return d.Set(section, kToolKey, Str(s.tool)) && d.Set(section, kBaseColourKey, FormatColour(s.baseColour)) &&
           d.Set(section, kFreeColourKey, FormatColour(s.freeColour));
  });
}

bool UserLightingFile::WriteKeys(int mode, std::span<const KeyEntryWrite> keys) {
  // With no keys there is nothing to save, so this succeeds without reading or writing the file.
  if (keys.empty()) return true;
  const std::string section = UserModeSection(mode);
  return Change([&](IniDocument& d) {
    bool all = true;
    // Set stands before "&& all" so that one failed key does not keep the later ones from being
    // set in memory. The file is still saved only if all succeed.
    for (const KeyEntryWrite& k : keys) all = d.Set(section, Str(k.position), FormatKeyEntry(k.entry)) && all;
    return all;
  });
}

bool UserLightingFile::ReplaceWith(const fs::path& source) {
  IniDocument copy;
  copy.Load(source);  // an unreadable template leaves an empty file
  // Memory takes the new contents before the save, so they hold even if it fails.
  contents_ = copy;
  return copy.Save(path_);
}

}  // namespace tolvaren
