// The main window's restore: a profile file becomes the working configuration and is
// sent to all three onboard profiles.
#include <memory>

#include "config/send_configuration.h"
#include "config/workspace.h"
#include "profiles/config_staging.h"
#include "files/text_keys.h"

namespace tolvaren {

RestoreResult RestoreFromFile(Workspace& workspace, DeviceCommands& commands, std::size_t macroCapacity,
                              const std::filesystem::path& path, MessagePort& messages, KeyPicturePort* window,
                              bool readBack) {
  auto loaded = std::make_unique<ConfigImage>();
  if (LoadProfileFile(path, *loaded) != ProfileLoad::Ok) return RestoreResult::FileNotLoaded;
  {
    const LockedImage working = workspace.Working();
    *working = std::move(*loaded);
    SaveStage(workspace);
  }
  // WorkingLock is let go first: the send takes SentLock before it.
  const CheckedSend sent = SendAndCheck(workspace, commands, macroCapacity, messages, true, readBack);
  if (window) {
    const LockedImage working = workspace.Working();
    window->RedrawKeyPicture();
  }
  if (sent.sent != SendResult::Sent) return RestoreResult::SendFailed;
  if (sent.checked && !sent.kept) return RestoreResult::NotKept;
  return sent.Succeeded() ? RestoreResult::Restored : RestoreResult::SendFailed;
}

bool RestoreConfiguration(Workspace& workspace, DeviceCommands& commands, std::size_t macroCapacity,
                          const RestorePorts& ports) {
  const std::optional<std::filesystem::path> path = ports.dialogs.ChooseRestoreFile();
  if (!path) return false;
  RestoreResult result = RestoreResult::FileNotLoaded;
  const ProfileCheck check = ValidateProfileFile(*path);
  if (IsHeaderFault(check)) ports.messages.ShowFormattedText(text::kInvalidProfileFile.key, path->string());
  if (check == ProfileCheck::Valid)
    result = RestoreFromFile(workspace, commands, macroCapacity, *path, ports.messages, &ports.window);
  if (result == RestoreResult::FileNotLoaded) {
    ports.messages.ShowText(text::kProfileFileNotLoaded.key);
    return false;
  }
  if (result == RestoreResult::Restored) {
    workspace.SetConfigurationChanged(false);
    return true;
  }
  // The keyboard does not hold what the window shows: it stays changed, so
  // that Apply can send it again.
  workspace.MarkChanged();
  if (result == RestoreResult::SendFailed) ports.messages.ShowText(text::kNoKeyboardConnected.key);
  return false;
}

}  // namespace tolvaren
