#pragma once
// The working configuration and its files: creating an empty configuration,
// saving and loading profile files, staging the keyboard's configuration
// through the stage file, the keyboard's active onboard profile, and the
// main window's backup and restore commands.
//
// Every function that touches the working configuration takes WorkingLock
// itself through the workspace; the lock is re-entrant, so callers that
// already hold it may call them as well. The working configuration always
// holds a valid configuration: an empty one when nothing else could be loaded.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "config/config_image.h"
#include "config/workspace.h"
#include "device/active_profile_cache.h"
#include "device/result_codes.h"
#include "files/message_port.h"
#include "profiles/profile_file.h"

namespace tolvaren {

class DeviceCommands;

// --- ports: what the main window does for these operations ---

// The main window's key picture. (Its configuration-changed state is the
// workspace's.)
class KeyPicturePort {
 public:
  virtual ~KeyPicturePort() = default;
  // Redraws every key and G-key button from its record in the page of the
  // active profile. Called with WorkingLock held.
  virtual void RedrawKeyPicture() = 0;
};

// Macro playback and recording of the macro editor.
class MacroActivityPort {
 public:
  virtual ~MacroActivityPort() = default;
  // Stops a running macro playback or recording and returns once it has
  // stopped; true when one was running.
  virtual bool StopMacroActivity() = 0;
};

// The file dialogs of backup and restore: default extension "fwc", initial
// name "*.fwc", filter "(*.fwc)|*.fwc|(*.*)|*.*||", no read-only box; the
// save dialog asks before overwriting. Nothing when the user cancels.
class ProfileFileDialogPort {
 public:
  virtual ~ProfileFileDialogPort() = default;
  virtual std::optional<std::filesystem::path> ChooseBackupFile() = 0;
  virtual std::optional<std::filesystem::path> ChooseRestoreFile() = 0;
};

// --- the working configuration and files ---

// Writes an empty profile file (no macros, no texts, the fresh key table).
// Does not touch the working configuration.
bool CreateEmptyProfile(const std::filesystem::path& path);
// Makes the working configuration the empty one: fresh key table, no
// macros, no texts.
void CreateEmptyImage(Workspace& workspace);
// Releases the working configuration's texts and macros; it is left empty,
// as after CreateEmptyImage.
void FreeImage(Workspace& workspace);

// Writes the working configuration to path as a profile file, through a
// temporary file renamed into place. False when it could not be written (the
// old file, if any, is then untouched). Points the working text records at
// their texts in the file's string area.
bool SaveImage(Workspace& workspace, const std::filesystem::path& path);

// Replaces the working configuration by the file's. On failure it is left
// empty (never half-read) and false is returned.
bool LoadImage(Workspace& workspace, const std::filesystem::path& path);

// The stage file of a profile slot: "$Profile0" in the user data folder for
// every slot (the three slots share the file).
std::filesystem::path SlotPath(int slot);
int SlotCount();

// The keyboard as these operations reach it: its commands and the cache of
// its active onboard profile (the presence state's, which the presence
// monitor forgets when the keyboard goes away).
struct KeyboardAccess {
  DeviceCommands& commands;
  ActiveProfileCache& activeProfile;
};

// Reads the keyboard's key maps of profiles 0..2 and its macro area into an
// image (page 3 empty, no texts), refreshing the active profile cache (not
// asked again when the caller has just learnt it). False when the keyboard
// could not be read or reports no profile 0..3.
bool ReadKeyboardImage(const KeyboardAccess& keyboard, ConfigImage& image,
                       std::optional<int> knownActiveProfile = std::nullopt);
// Reads the keyboard's configuration and writes it to path as a profile
// file. Does not touch the working configuration.
bool StageKeyboardConfig(const KeyboardAccess& keyboard, const std::filesystem::path& path);

struct LoadCurrentPorts {
  MessagePort& messages;
  KeyPicturePort& window;
  MacroActivityPort* macros = nullptr;  // none: nothing to stop
};
// Makes the keyboard's configuration the working one (stopping macro
// playback or recording first, with the "PROFILE_LOAD_PROMPT" text), also
// writing it to the stage file; an empty configuration when the keyboard
// cannot be read. The key picture is redrawn; unless quiet the
// configuration counts as unchanged afterwards. True when the keyboard was
// read. The two halves below are the same, for a caller that reads on
// another thread than it installs.
bool LoadCurrentProfile(Workspace& workspace, const KeyboardAccess& keyboard, const LoadCurrentPorts& ports,
                        bool quiet);
// The keyboard half: the active profile and the keyboard's configuration,
// also written to the stage file (`staged`, when given, tells whether it
// was). Nothing when the keyboard could not be read.
std::unique_ptr<ConfigImage> ReadCurrentProfile(const KeyboardAccess& keyboard, bool* staged = nullptr);
// The installing half: the image read (the empty configuration when none)
// becomes the working one, the key picture is redrawn, and unless quiet the
// configuration counts as unchanged.
void InstallCurrentProfile(Workspace& workspace, std::unique_ptr<ConfigImage> image, KeyPicturePort& window,
                           bool quiet);

// Saves the working configuration to the stage file, only when that file
// exists.
enum class StageSave { Saved, NoStageFile, NotWritten };
StageSave SaveStage(Workspace& workspace);

// The keyboard's active onboard profile: the cached value, else read from
// the keyboard (and cached); -1 when it cannot be read.
int GetActiveProfile(const KeyboardAccess& keyboard);
// Makes profile index (0..2) the keyboard's active one; the cache then holds
// it. When the keyboard did not take it the cache is reset; an index outside
// 0..2 sends nothing (PageOutOfRange) and keeps the cache.
DeviceResult SetActiveProfile(const KeyboardAccess& keyboard, int index);

// --- main window commands ---

// Backup: asks for a file and saves the working configuration there.
// Nothing is shown afterwards; true when the file was written.
bool BackupConfiguration(Workspace& workspace, ProfileFileDialogPort& dialogs);

struct RestorePorts {
  MessagePort& messages;
  KeyPicturePort& window;
  ProfileFileDialogPort& dialogs;
};
// Restore: asks for a file, checks and loads it, makes it the working one,
// saves the stage file and sends the configuration to all three onboard
// profiles (macroCapacity: the keyboard's macro memory in bytes, as read at
// connection). A file that is invalid or cannot be loaded shows
// "MAIN_PROMPT_INPORT" and changes nothing. When the send fails the user is
// told once ("MAIN_NO_DEVICE_PROMPT") and the configuration stays marked as
// changed. True when a file was restored and the send succeeded.
bool RestoreConfiguration(Workspace& workspace, DeviceCommands& commands, std::size_t macroCapacity,
                          const RestorePorts& ports);

// What restore does once it has a checked file (also the command line's
// restore): loads it; when that fails nothing is changed (FileNotLoaded).
// Otherwise, under WorkingLock, it becomes the working configuration, the
// stage file is saved, the configuration is sent to profiles 0..2 and the
// key picture (when given) is redrawn. With readBack the keyboard's key maps
// and macro area are read back afterwards and compared with what was sent
// (NotKept when they differ).
enum class RestoreResult { Restored, SendFailed, FileNotLoaded, NotKept };
RestoreResult RestoreFromFile(Workspace& workspace, DeviceCommands& commands, std::size_t macroCapacity,
                              const std::filesystem::path& path, MessagePort& messages, KeyPicturePort* window,
                              bool readBack = false);

}  // namespace tolvaren
