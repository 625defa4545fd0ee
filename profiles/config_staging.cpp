#include "profiles/config_staging.h"

#include <memory>
#include <mutex>
#include <new>

#include "config/key_map_page.h"
#include "device/device_conversations.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/text_keys.h"
#include "files/utf.h"

namespace tolvaren {
namespace {

constexpr char kStageFileName[] = "$Profile0";

// The fresh key table, no macros, no texts.
void MakeEmpty(ConfigImage& image) {
  ResetKeyTable(image.keys);
  image.macros.clear();
  image.macros.shrink_to_fit();
  image.texts.fill(std::nullopt);
}

std::unique_ptr<ConfigImage> NewImage() { return std::make_unique<ConfigImage>(); }

std::u16string MacroNamePrefix() { return Utf8ToUtf16(GetText(text::kNewMacroNamePrefix, GetLanguageIndex())); }

}  // namespace

bool CreateEmptyProfile(const std::filesystem::path& path) {
  try {
    return WriteFileReplacing(path, EmptyProfileBytes());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void CreateEmptyImage() {
  const std::lock_guard lock(WorkingLock());
  MakeEmpty(WorkingImage());
}

void FreeImage() { CreateEmptyImage(); }

bool SaveImage(const std::filesystem::path& path) {
  const std::lock_guard lock(WorkingLock());
  try {
    return WriteFileReplacing(path, SerializeProfile(WorkingImage()));
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int ValidateProfileFile(const std::filesystem::path& path, MessagePort& messages) {
  switch (CheckProfileFile(path).status) {
    case ProfileCheck::Valid: return 1;
    case ProfileCheck::NotFound:
    case ProfileCheck::TooSmall: return 0;
    case ProfileCheck::CannotOpen: return -2;
    case ProfileCheck::BadHeader: break;
  }
  messages.ShowFormattedText(text::kInvalidProfileFile.key, path.string());
  return 0;
}

bool LoadImage(const std::filesystem::path& path) {
  auto loaded = NewImage();
  const bool ok = LoadProfileFile(path, *loaded) == ProfileLoad::Ok;
  const std::lock_guard lock(WorkingLock());
  if (ok) WorkingImage() = std::move(*loaded);
  else MakeEmpty(WorkingImage());
  return ok;
}

std::filesystem::path SlotPath(int /*slot*/) { return UserDataFolder() / kStageFileName; }

int SlotCount() { return kOnboardProfileCount; }

bool ReadKeyboardImage(const KeyboardAccess& keyboard, ConfigImage& image) {
  KeyboardConfigDump dump;
  if (readKeyboardConfig(keyboard.commands, dump, MacroAreaStatedSize) != result::Success) {
    keyboard.activeProfile.reset();
    return false;
  }
  keyboard.activeProfile.set(dump.activeProfile);
  // Profile 3 does not exist, but it does no harm here: all pages are read.
  if (dump.activeProfile < 0 || dump.activeProfile > kOnboardProfileCount) return false;
  const KeyMapPage matrix = CurrentDefaultMatrix();
  MakeEmpty(image);
  for (int p = 0; p < kOnboardProfileCount; ++p)
    DecodeKeyMapPage(dump.pages[static_cast<std::size_t>(p)], matrix, image.Page(p));
  std::fill(image.Page(kKeyPageCount - 1).begin(), image.Page(kKeyPageCount - 1).end(), KeyAction{});
  image.macros = ParseMacroArea(dump.macroArea, MacroNamePrefix());
  return true;
}

bool StageKeyboardConfig(const KeyboardAccess& keyboard, const std::filesystem::path& path) {
  try {
    auto image = NewImage();
    return ReadKeyboardImage(keyboard, *image) && WriteFileReplacing(path, SerializeProfile(*image));
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool LoadCurrentProfile(const KeyboardAccess& keyboard, const LoadCurrentPorts& ports, bool quiet) {
  EnsureUserDataFolder();
  if (ports.macros && ports.macros->StopMacroActivity()) ports.messages.ShowText(text::kRecordingStoppedForLoad.key);

  // The image read is installed as it is: a stage file that cannot be written
  // must not cost the user the keyboard's configuration.
  bool read = false;
  std::unique_ptr<ConfigImage> image;
  try {
    image = NewImage();
    read = GetActiveProfile(keyboard) >= 0 && ReadKeyboardImage(keyboard, *image);
    if (read) WriteFileReplacing(SlotPath(keyboard.activeProfile.get()), SerializeProfile(*image));
  } catch (const std::bad_alloc&) {
    read = false;
  }
  {
    const std::lock_guard lock(WorkingLock());
    if (read) WorkingImage() = std::move(*image);
    else MakeEmpty(WorkingImage());
    ports.window.RedrawKeyPicture();
  }
  if (!quiet) ports.window.ClearConfigurationChanged();
  return read;
}

bool SaveStage() {
  // The three slots share one file, so the keyboard need not be asked.
  const std::filesystem::path path = SlotPath(0);
  std::error_code error;
  return std::filesystem::exists(path, error) && SaveImage(path);
}

int GetActiveProfile(const KeyboardAccess& keyboard) {
  if (keyboard.activeProfile.known()) return keyboard.activeProfile.get();
  int profile = ActiveProfileCache::kUnknown;
  if (readActiveProfile(keyboard.commands, profile) != result::Success) return ActiveProfileCache::kUnknown;
  keyboard.activeProfile.set(profile);
  return profile;
}

bool SetActiveProfile(const KeyboardAccess& keyboard, int index) {
  if (index < 0 || index >= kOnboardProfileCount) return false;
  if (setActiveProfile(keyboard.commands, index) != result::Success) {
    keyboard.activeProfile.reset();
    return false;
  }
  keyboard.activeProfile.set(index);
  return true;
}

bool BackupConfiguration(ProfileFileDialogPort& dialogs) {
  const std::optional<std::filesystem::path> path = dialogs.ChooseBackupFile();
  return path && SaveImage(*path);
}

}  // namespace tolvaren
