/*
 * Moves whole configurations between the workspace, profile files and the keyboard. What comes
 * from a file or the keyboard is built in an image of its own and moved into the working one under
 * the lock, so a failed read never leaves a mixture. Loading the current profile is a keyboard
 * read, which also writes the stage file, followed by an install that redraws the key picture. The
 * keyboard functions share the active profile cache, which spares repeated questions to the
 * device.
 */
#include "profiles/config_staging.h"

#include <memory>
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
  // clear() alone keeps the vector's capacity; this asks for the memory back, which FreeImage
  // relies on.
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

// The temporary from Working() lives to the end of the full expression, so the lock is held while
// MakeEmpty runs.
void CreateEmptyImage(Workspace& workspace) { MakeEmpty(*workspace.Working()); }

void FreeImage(Workspace& workspace) { CreateEmptyImage(workspace); }

bool SaveImage(Workspace& workspace, const std::filesystem::path& path) {
  // Held across serialising and writing, because SerializeProfile also changes the text records of
  // the image it is given.
  const LockedImage working = workspace.Working();
  try {
    return WriteFileReplacing(path, SerializeProfile(*working));
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool LoadImage(Workspace& workspace, const std::filesystem::path& path) {
  // The file is read before the lock is taken, so other users of the working configuration do not
  // wait for the disk.
  auto loaded = NewImage();
  const bool ok = LoadProfileFile(path, *loaded) == ProfileLoad::Ok;
  const LockedImage working = workspace.Working();
  if (ok) *working = std::move(*loaded);
  else MakeEmpty(*working);
  return ok;
}

std::filesystem::path SlotPath(int /*slot*/) { return UserDataFolder() / kStageFileName; }

int SlotCount() { return kOnboardProfileCount; }

bool ReadKeyboardImage(const KeyboardAccess& keyboard, ConfigImage& image, std::optional<int> knownActiveProfile) {
  KeyboardConfigDump dump;
  if (ReadKeyboardConfig(keyboard.commands, dump, MacroAreaStatedSize, knownActiveProfile) != result::Success) {
    // After a failed read the cached profile may no longer be true; forgetting it makes the next
    // GetActiveProfile ask the keyboard.
    keyboard.activeProfile.Reset();
    return false;
  }
  keyboard.activeProfile.Set(dump.activeProfile);
  // Profile 3 does not exist, but it does no harm here: all pages are read.
  if (dump.activeProfile < 0 || dump.activeProfile > kOnboardProfileCount) return false;
  const KeyMapPage matrix = CurrentDefaultMatrix();
  // Must come before the pages are decoded, since it resets the whole key table.
  MakeEmpty(image);
  for (int p = 0; p < kOnboardProfileCount; ++p)
    DecodeKeyMapPage(dump.pages[static_cast<std::size_t>(p)], matrix, image.Page(p));
  // The keyboard has no counterpart for the last page, so what MakeEmpty left there is replaced by
  // default actions.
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

bool LoadCurrentProfile(Workspace& workspace, const KeyboardAccess& keyboard, const LoadCurrentPorts& ports,
                        bool quiet) {
  if (ports.macros && ports.macros->StopMacroActivity()) ports.messages.ShowText(text::kRecordingStoppedForLoad.key);
  std::unique_ptr<ConfigImage> image = ReadCurrentProfile(keyboard);
  // Taken before the move, which leaves the pointer null. The install runs either way, since a
  // null image stands for the empty configuration.
  const bool read = image != nullptr;
  InstallCurrentProfile(workspace, std::move(image), ports.window, quiet);
  return read;
}

std::unique_ptr<ConfigImage> ReadCurrentProfile(const KeyboardAccess& keyboard, bool* staged) {
  EnsureUserDataFolder();
  // The image read is installed as it is: a stage file that cannot be written
  // must not cost the user the keyboard's configuration.
  try {
    auto image = NewImage();
    // Asked first and handed on, so that ReadKeyboardImage need not ask again. A negative value
    // means the profile could not be read, and the key maps are then not tried.
    const int active = GetActiveProfile(keyboard);
    if (active < 0 || !ReadKeyboardImage(keyboard, *image, active)) return nullptr;
    const bool written = WriteFileReplacing(SlotPath(keyboard.activeProfile.Get()), SerializeProfile(*image));
    // A failed write is only reported here; the image is returned all the same.
    if (staged) *staged = written;
    return image;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void InstallCurrentProfile(Workspace& workspace, std::unique_ptr<ConfigImage> image, KeyPicturePort& window,
                           bool quiet) {
  {
    const LockedImage working = workspace.Working();
    if (image) *working = std::move(*image);
    else MakeEmpty(*working);
    // Still inside the block, because the redraw has to run with the lock held and must show the
    // image just installed.
    window.RedrawKeyPicture();
  }
  if (!quiet) workspace.SetConfigurationChanged(false);
}

StageSave SaveStage(Workspace& workspace) {
  // The three slots share one file, so the keyboard need not be asked.
  const std::filesystem::path path = SlotPath(0);
  std::error_code error;
  // The overload with an error code does not throw; a check that fails counts as no stage file.
  if (!std::filesystem::exists(path, error)) return StageSave::NoStageFile;
  return SaveImage(workspace, path) ? StageSave::Saved : StageSave::NotWritten;
}

int GetActiveProfile(const KeyboardAccess& keyboard) {
  if (keyboard.activeProfile.Known()) return keyboard.activeProfile.Get();
  int profile = ActiveProfileCache::kUnknown;
  if (ReadActiveProfile(keyboard.commands, profile) != result::Success) return ActiveProfileCache::kUnknown;
  keyboard.activeProfile.Set(profile);
  return profile;
}

DeviceResult SetActiveProfile(const KeyboardAccess& keyboard, int index) {
  if (index < 0 || index >= kOnboardProfileCount) return result::PageOutOfRange;
  // Not a recursion: the first argument selects the overload that takes the device commands.
  const DeviceResult r = SetActiveProfile(keyboard.commands, index);
  if (r != result::Success) {
    // After a failure it is uncertain which profile the keyboard uses, so the old value is not
    // kept.
    keyboard.activeProfile.Reset();
    return r;
  }
  keyboard.activeProfile.Set(index);
  return result::Success;
}

bool BackupConfiguration(Workspace& workspace, ProfileFileDialogPort& dialogs) {
  const std::optional<std::filesystem::path> path = dialogs.ChooseBackupFile();
  // A cancelled dialog and a failed write both give false; callers cannot tell them apart.
  return path && SaveImage(workspace, *path);
}

}  // namespace tolvaren
