#pragma once
// The profile library: the rows of the profile dialog's list, each naming a
// profile file, with at most one row checked (the profile to make active).
// Apply stores the list in the PROFILES settings (PROFILE00 = row count,
// PROFILE01.. = the files' full paths).
//
// Rows 0..2 stand for the keyboard's three onboard profiles; a row added
// later has an index of 3 and up, which no onboard profile answers to.
// Applying such a checked row leaves the keyboard's active profile alone.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tolvaren {

struct ProfileLibraryRow {
  std::filesystem::path file;  // full path of the profile file

  // The list's columns: the file's name and its folder (ending in a separator).
  std::string Name() const;
  std::string Folder() const;
};

// What Apply leaves the caller to do with the keyboard.
struct ProfileLibraryApply {
  bool settingsWritten = false;
  // The onboard profile to make active: the checked row when it is 0..2.
  std::optional<int> activeProfile;
};

class ProfileLibrary {
 public:
  // The rows of the three onboard profiles (their stage files), the active
  // one checked (none when it is not known, -1). Nothing pending afterwards.
  void Fill(int activeProfile);

  const std::vector<ProfileLibraryRow>& Rows() const { return rows_; }
  std::size_t RowCount() const { return rows_.size(); }
  std::optional<std::size_t> Checked() const { return checked_; }
  std::optional<std::size_t> Selected() const { return selected_; }
  // Unapplied changes.
  bool Dirty() const { return dirty_; }

  // Checks one row (the others are unchecked); out of range: nothing.
  void Check(std::size_t row);
  // Unchecks a row (nothing is checked then).
  void Uncheck(std::size_t row);
  void Select(std::optional<std::size_t> row);

  // Add: writes an empty profile file at path and appends its row. False,
  // and no row, when the file could not be written.
  bool Add(const std::filesystem::path& path);
  // Load: appends a row for an existing file (it is not read).
  void Load(const std::filesystem::path& path);
  // Delete: removes the selected row (its file stays on disk) and selects
  // the row after it, or the one before it when it was the last. False when
  // no row is selected.
  bool DeleteSelected();

  // Stores the rows in the PROFILES settings and clears the pending state;
  // tells which onboard profile the checked row makes active.
  ProfileLibraryApply Apply();

  // The keyboard switched to an onboard profile elsewhere: its row is
  // checked and nothing is pending.
  void ProfileSwitched(int profile);

 private:
  std::vector<ProfileLibraryRow> rows_;
  std::optional<std::size_t> checked_;
  std::optional<std::size_t> selected_;
  bool dirty_ = false;
};

// Where the Add file dialog starts: the user data folder with the
// PROFILE_NEW text as the file name.
std::filesystem::path NewProfileSuggestion(int languageIndex);

}  // namespace tolvaren
