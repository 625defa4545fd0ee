// The main window's restore: a profile file becomes the WorkingImage and is
// sent to all three onboard profiles.
#include <memory>
#include <mutex>

#include "config/send_configuration.h"
#include "files/text_keys.h"
#include "profiles/config_staging.h"

namespace tolvaren {

RestoreResult RestoreFromFile(DeviceCommands& commands, std::size_t macroCapacity, const std::filesystem::path& path,
                              MessagePort& messages, KeyPicturePort* window) {
  auto loaded = std::make_unique<ConfigImage>();
  if (LoadProfileFile(path, *loaded) != ProfileLoad::Ok) return RestoreResult::FileNotLoaded;
  const std::lock_guard lock(WorkingLock());
  WorkingImage() = std::move(*loaded);
  SaveStage();
  const int sent = SendConfiguration(commands, macroCapacity, messages, true);
  if (window) window->RedrawKeyPicture();
  return sent == 1 ? RestoreResult::Restored : RestoreResult::SendFailed;
}

bool RestoreConfiguration(DeviceCommands& commands, std::size_t macroCapacity, const RestorePorts& ports) {
  const std::optional<std::filesystem::path> path = ports.dialogs.ChooseRestoreFile();
  if (!path) return false;
  RestoreResult result = RestoreResult::FileNotLoaded;
  if (ValidateProfileFile(*path, ports.messages) > 0)
    result = RestoreFromFile(commands, macroCapacity, *path, ports.messages, &ports.window);
  if (result == RestoreResult::FileNotLoaded) {
    ports.messages.ShowText(text::kProfileFileNotLoaded.key);
    return false;
  }
  if (result == RestoreResult::SendFailed) {
    // The keyboard does not hold what the window shows: it stays changed,
    // so that Apply can send it again.
    ports.messages.ShowText(text::kNoKeyboardConnected.key);
    return false;
  }
  ports.window.ClearConfigurationChanged();
  return true;
}

}  // namespace tolvaren
