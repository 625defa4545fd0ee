/*
 * Keeps the profile dialog's list in memory as rows plus two optional row indices, one checked and
 * one selected. Fill starts the list over. The edits that change rows or the check set dirty_, and
 * Apply writes the paths to the settings and clears it. Both indices point into rows_, so a
 * deletion has to adjust them along with the rows.
 */
#include "profiles/profile_library.h"

#include "config/config_image.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/settings.h"
#include "files/text_keys.h"
#include "profiles/config_staging.h"

namespace tolvaren {

std::string ProfileLibraryRow::Name() const { return file.filename().string(); }

std::string ProfileLibraryRow::Folder() const {
  std::string folder = file.parent_path().string();
  // back() needs a non-empty string, hence the order of the tests. A root folder already ends in
  // the separator and gets no second one.
  if (folder.empty() || folder.back() != std::filesystem::path::preferred_separator)
    folder += std::filesystem::path::preferred_separator;
  return folder;
}

void ProfileLibrary::Fill(int activeProfile) {
  rows_.clear();
  for (int slot = 0; slot < SlotCount(); ++slot) rows_.push_back({SlotPath(slot)});
  checked_.reset();
  if (activeProfile >= 0 && activeProfile < SlotCount()) checked_ = static_cast<std::size_t>(activeProfile);
  selected_.reset();
  dirty_ = false;
}

void ProfileLibrary::Check(std::size_t row) {
  // Checking the row that is already checked leaves dirty_ alone.
  if (row >= rows_.size() || checked_ == row) return;
  checked_ = row;
  dirty_ = true;
}

void ProfileLibrary::Uncheck(std::size_t row) {
  if (checked_ != row) return;
  checked_.reset();
  dirty_ = true;
}

void ProfileLibrary::Select(std::optional<std::size_t> row) {
  // The selection is not part of what Apply stores, so dirty_ stays as it is.
  selected_ = row && *row < rows_.size() ? row : std::nullopt;
}

bool ProfileLibrary::Add(const std::filesystem::path& path) {
  if (!CreateEmptyProfile(path)) return false;
  Load(path);
  return true;
}

void ProfileLibrary::Load(const std::filesystem::path& path) {
  rows_.push_back({path});
  dirty_ = true;
}

bool ProfileLibrary::DeleteSelected() {
  if (!selected_) return false;
  const std::size_t row = *selected_;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  // The check follows its row: with row 3 checked, deleting row 1 makes it 2, and deleting row 3
  // itself clears it.
  if (checked_ == row) checked_.reset();
  else if (checked_ && *checked_ > row) --*checked_;
  // The neighbour takes the selection: the next row, which now has this
  // index, or the one before when the last row went.
  if (rows_.empty()) selected_.reset();
  else selected_ = row < rows_.size() ? row : rows_.size() - 1;
  dirty_ = true;
  return true;
}

ProfileLibraryApply ProfileLibrary::Apply() {
  std::vector<std::string> files;
  files.reserve(rows_.size());
  for (const ProfileLibraryRow& row : rows_) files.push_back(row.file.string());
  ProfileLibraryApply result;
  result.settingsWritten = WriteProfileList(files);
  // A checked row 3 or above leaves activeProfile empty.
  if (checked_ && *checked_ < static_cast<std::size_t>(kOnboardProfileCount))
    result.activeProfile = static_cast<int>(*checked_);
  dirty_ = false;
  return result;
}

void ProfileLibrary::ProfileSwitched(int profile) {
  if (profile >= 0 && static_cast<std::size_t>(profile) < rows_.size()) checked_ = static_cast<std::size_t>(profile);
  dirty_ = false;
}

std::filesystem::path NewProfileSuggestion(int languageIndex) {
  return UserDataFolder() / GetText(text::kNewProfileFileName, languageIndex);
}

}  // namespace tolvaren
