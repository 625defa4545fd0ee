/*
 * Moves whole configurations between the keyboard, profile files and the one working image that
 * the program shares. Reads fill a separate ConfigImage first and move it in under WorkingLock, so
 * slow device or file access does not hold the lock and a partial read is not installed. The
 * number of the active profile is cached: a successful read or switch stores it, and a failed dump
 * or switch resets it, so that the next query asks the keyboard.
 */
#include "files/config_staging.h"

#include <memory>
#include <mutex>
#include <new>

#include "config/key_map_page.h"
#include "device/active_profile_cache.h"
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
  // clear keeps the allocated memory; this asks for it to be given back.
  image.macros.shrink_to_fit();
  image.texts.fill(std::nullopt);
}

// Throws bad_alloc when memory runs out, which the functions that read the keyboard turn into a
// false result.
std::unique_ptr<ConfigImage> NewImage() { return std::make_unique<ConfigImage>(); }

std::u16string MacroNamePrefix() { return Utf8ToUtf16(GetText(text::kMacroNewPrefix, GetLanguageIndex())); }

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

// The shared image itself stays in place, so freeing it means emptying it.
void FreeImage() { CreateEmptyImage(); }

bool SaveImage(const std::filesystem::path& path) {
  // Held until the file is written, so the image cannot change halfway through serializing.
  const std::lock_guard lock(WorkingLock());
  try {
    return WriteFileReplacing(path, SerializeProfile(WorkingImage()));
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Returns 1 for a valid file, -2 for one that cannot be opened and 0 otherwise. Only a bad header
// shows a message; the other failures are left to the caller.
int ValidateProfileFile(const std::filesystem::path& path, MessagePort& messages) {
  switch (CheckProfileFile(path).status) {
    case ProfileCheck::Valid: return 1;
    case ProfileCheck::NotFound:
    case ProfileCheck::TooSmall: return 0;
    case ProfileCheck::CannotOpen: return -2;
    case ProfileCheck::BadHeader: break;
  }
  messages.ShowFormattedText(text::kProfileFormatError.key, path.string());
  return 0;
}

// A failed load does not keep the old configuration: the working image is then empty.
bool LoadImage(const std::filesystem::path& path) {
  auto loaded = NewImage();
  const bool ok = LoadProfileFile(path, *loaded) == ProfileLoad::Ok;
  const std::lock_guard lock(WorkingLock());
  if (ok) WorkingImage() = std::move(*loaded);
  else MakeEmpty(WorkingImage());
  return ok;
}

// Each slot shares one stage file, so staging one profile overwrites what another left there.
std::filesystem::path SlotPath(int /*slot*/) { return UserDataFolder() / kStageFileName; }

int SlotCount() { return kOnboardProfileCount; }

// Fills image only after the whole dump has succeeded; on a false result the caller's image is
// untouched.
bool ReadKeyboardImage(DeviceCommands& commands, ConfigImage& image) {
  KeyboardConfigDump dump;
  const auto areaLength = [](std::span<const std::uint8_t, kMacroHeaderSize> header) {
    // The length is stored low byte first: bytes 0x10 and 0x01 give 0x0110, or 272.
    return std::size_t{header[2]} | (std::size_t{header[3]} << 8);
  };
  if (readKeyboardConfig(commands, dump, areaLength) != result::Success) {
    resetActiveProfileCache();
    return false;
  }
  setCachedActiveProfile(dump.activeProfile);
  // Profile 3 does not exist, but it does no harm here: all pages are read.
  if (dump.activeProfile < 0 || dump.activeProfile > kOnboardProfileCount) return false;
  const KeyMapPage matrix = CurrentDefaultMatrix();
  MakeEmpty(image);
  for (int p = 0; p < kOnboardProfileCount; ++p)
    DecodeKeyMapPage(dump.pages[static_cast<std::size_t>(p)], matrix, image.Page(p));
  // Runs after the decoding, so the last page ends up with plain KeyAction entries whatever it
  // held before.
  std::fill(image.Page(kKeyPageCount - 1).begin(), image.Page(kKeyPageCount - 1).end(), KeyAction{});
  image.macros = ParseMacroArea(dump.macroArea, MacroNamePrefix());
  return true;
}

// Writes the stage file and leaves the working image alone. A failed read stops before the write,
// so an earlier stage file survives.
bool StageKeyboardConfig(DeviceCommands& commands, const std::filesystem::path& path) {
  try {
    auto image = NewImage();
    return ReadKeyboardImage(commands, *image) && WriteFileReplacing(path, SerializeProfile(*image));
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool LoadCurrentProfile(DeviceCommands& commands, const LoadCurrentPorts& ports, bool quiet) {
  EnsureUserDataFolder();
  // Macro activity must end before the image is replaced below; the prompt appears only if
  // something was stopped.
  if (ports.macros && ports.macros->StopMacroActivity()) ports.messages.ShowText(text::kProfileLoadPrompt.key);

  // The image read is installed as it is: a stage file that cannot be written
  // must not cost the user the keyboard's configuration.
  bool read = false;
  std::unique_ptr<ConfigImage> image;
  try {
    image = NewImage();
    read = GetActiveProfile(commands) >= 0 && ReadKeyboardImage(commands, *image);
    if (read) WriteFileReplacing(SlotPath(cachedActiveProfile()), SerializeProfile(*image));
  } catch (const std::bad_alloc&) {
    read = false;
  }
  {
    const std::lock_guard lock(WorkingLock());
    if (read) WorkingImage() = std::move(*image);
    else MakeEmpty(WorkingImage());
    // Redrawn under the lock, so no other thread can change the image between the swap and the
    // redraw.
    ports.window.RedrawKeyPicture();
  }
  if (!quiet) ports.window.ClearConfigurationChanged();
  return read;
}

// Updates an existing stage file but does not create one. With the error argument, a failed check
// counts as absent instead of throwing.
bool SaveStage() {
  const std::filesystem::path path = SlotPath(cachedActiveProfile());
  std::error_code error;
  return std::filesystem::exists(path, error) && SaveImage(path);
}

int GetActiveProfile(DeviceCommands& commands) {
  // A negative cached number means unknown. A failed read is not cached, so the next call tries
  // again.
  if (const int cached = cachedActiveProfile(); cached >= 0) return cached;
  int profile = kActiveProfileUnknown;
  if (readActiveProfile(commands, profile) != result::Success) return kActiveProfileUnknown;
  setCachedActiveProfile(profile);
  return profile;
}

bool SetActiveProfile(DeviceCommands& commands, int index) {
  if (index < 0 || index >= kOnboardProfileCount) return false;
  if (setActiveProfile(commands, index) != result::Success) {
    // After a failed switch it is unclear which profile the keyboard is in.
    resetActiveProfileCache();
    return false;
  }
  setCachedActiveProfile(index);
  return true;
}

bool BackupConfiguration(ProfileFileDialogPort& dialogs) {
  const std::optional<std::filesystem::path> path = dialogs.ChooseBackupFile();
  // A cancelled dialog gives no path and counts as false.
  return path && SaveImage(*path);
}

}  // namespace tolvaren
