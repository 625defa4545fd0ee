#pragma once
// The user lighting file of one onboard profile ("UserDengColor_<n>.userd" in
// the user data folder): ten named user modes of per-key colours, one of them
// present.
//
//   [PRESENTMODE] mode=<0..9>
//   [MODENAME]    0=<name> ... 9=<name>
//   [Mode<u>]     tool=<0|1>, jcolor=<r,g,b> (base colour), color=<r,g,b> (free
//                 colour), and <key position>=<r,g,b,mark> for positions 0..125
//
// The file is the user's work. The object keeps its contents in memory, and
// every change goes to that copy first, so what the user set holds for this
// run even when the file cannot be written. The file itself is then read
// afresh, changed in those values only and replaced whole through a temporary
// file: the other entries are kept and a failed write leaves the old file. A
// file that exists but cannot be read is never written.
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "config/lighting_model.h"
#include "files/ini_file.h"

namespace tolvaren {

inline constexpr int kUserModeCount = 10;

// One key's entry: its colour and whether it follows the base colour.
struct KeyColourEntry {
  Rgb colour{255, 0, 0};
  bool followsBase = true;

  friend bool operator==(const KeyColourEntry&, const KeyColourEntry&) = default;
};

// The tool and the two colours of one user mode.
struct UserModeSettings {
  int tool = 0;  // 0 paints with the free colour, 1 with the base colour
  Rgb baseColour;
  Rgb freeColour;

  friend bool operator==(const UserModeSettings&, const UserModeSettings&) = default;
};

struct KeyEntryWrite {
  int position = 0;
  KeyColourEntry entry;
};

class UserLightingFile {
 public:
  explicit UserLightingFile(std::filesystem::path path) : path_(std::move(path)) {}
  // The file of onboard profile 0..2 in the user data folder.
  static UserLightingFile OfProfile(int profile);

  const std::filesystem::path& Path() const { return path_; }

  // Reads the file into memory; a missing or unreadable file reads as all
  // defaults (and gives false).
  bool Load();
  // The same from the file's bytes.
  void Parse(std::string_view bytes) { contents_.Parse(bytes); }

  // Values as held in memory, each with its default when absent. A present
  // mode outside 0..9 reads as 0. Numbers missing from a colour value keep
  // their defaults; numbers are taken as 0..255 (beyond is cut to the range).
  int PresentMode() const;
  std::string ModeName(int index) const;
  UserModeSettings Settings(int mode) const;
  KeyColourEntry Key(int mode, int position) const;

  // Each returns whether the file was written.
  bool WritePresentMode(int index);
  bool WriteModeName(int index, std::string_view name);
  bool WriteSettings(int mode, const UserModeSettings& settings);
  bool WriteKeys(int mode, std::span<const KeyEntryWrite> keys);
  // Replaces the whole file by a copy of another (the shipped template); a
  // source that cannot be read leaves the file empty.
  bool ReplaceWith(const std::filesystem::path& source);

 private:
  // Applies the change to the copy in memory, then to the file.
  bool Change(const std::function<bool(IniDocument&)>& change);

  std::filesystem::path path_;
  IniDocument contents_;
};

// Section name of user mode u: "Mode<u>".
std::string UserModeSection(int mode);
// "r,g,b" and "r,g,b,mark" as the file holds them.
std::string FormatColour(Rgb colour);
std::string FormatKeyEntry(const KeyColourEntry& entry);

}  // namespace tolvaren
