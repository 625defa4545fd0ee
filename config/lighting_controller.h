#pragma once
// The lighting operations of the main window: they read and change the
// selected onboard profile's lighting on the keyboard at once, keep the
// per-key colours in memory, on the keyboard and in the profile's user
// lighting file, and show what changed through the LightingView.
//
// Everything runs on the caller's thread (the main window's). Device results
// are returned for callers that want them (none for a write that was only
// queued, see LightingWrite); the panel shows the values as set whatever the
// keyboard answered. A user lighting file that cannot be written
// loses the change on disk only: the state in memory stays as the user set it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/lighting_model.h"
#include "config/lighting_view.h"
#include "config/user_lighting_file.h"
#include "device/device_commands.h"
#include "device/device_conversations.h"
#include "keys/key_buttons.h"

namespace tolvaren {

// Where the controller's writes to the keyboard go. The work carries the
// bytes it sends (taken when the change is made). `field` is empty, or names
// the one record field the work writes and nothing else: a queue may then
// drop a queued write of that field that this one makes stale (a slider drag
// sends only its last value).
//
// A write's outcome: the keyboard's result when the work ran at once; nothing
// when it was only queued (whoever runs the queue learns how it went).
using LightingWrite = std::optional<DeviceResult>;

// What a reload got: the DeviceInfoBlock (and the records it could read), or
// not even that block.
enum class LightingReload { Read, InfoNotRead };

class LightingDevice {
 public:
  using Work = std::function<DeviceResult(DeviceCommands&)>;
  virtual ~LightingDevice() = default;
  virtual LightingWrite Write(std::string_view field, Work work) = 0;
};

// Record fields written on their own, for LightingDevice::Write.
namespace lighting_field {
inline constexpr std::string_view kBrightness = "lighting brightness";
inline constexpr std::string_view kSpeed = "lighting speed";
}  // namespace lighting_field

class LightingController {
 public:
  // Mode names come from the language file of languageIndex. Writes and
  // reloads run at once on `commands`.
  LightingController(DeviceCommands& commands, LightingView& view, int languageIndex = 0);
  // Writes go to `device`; the reads are made by the owner (see ApplyDeviceState).
  LightingController(LightingDevice& device, LightingView& view, int languageIndex = 0);

  const LightingState& State() const { return state_; }
  const ModeTable& Modes() const { return modes_; }
  const KeyColorTable& KeyColors() const { return keyColors_; }
  // The DeviceInfoBlock as last read (bytes 12..43 empty after a failed read).
  const DeviceInfoBlock& DeviceInfo() const { return device_.info; }
  bool SupportsUserModes() const;
  // Whether the last reload read the record of the profile (0..2).
  bool RecordRead(int profile) const { return device_.lightingRead[static_cast<std::size_t>(profile)]; }

  void SetLanguageIndex(int index) { languageIndex_ = index; }
  // The onboard profile (0..2) the panel shows and edits; others are ignored.
  void SetProfile(int profile);
  void SetPanelSwitch(bool on) { state_.panelSwitch = on; }
  // Held for display only; the keyboard never gets it.
  void SetSecondMulticolour(bool on) { state_.secondMulticolour = on; }

  // --- the lighting record ---

  // Empties the mode list (and the ModeTable, until BuildModeTable), reads the
  // DeviceInfoBlock and the three records and decodes the selected profile's;
  // turns the panel switch on when wskb.ini says so. InfoNotRead when the
  // DeviceInfoBlock cannot be read (then no record is read and the decoded
  // values stay), or when the owner makes the reads.
  LightingReload ReloadLighting();
  // The reload after a profile change made on the keyboard: as ReloadLighting,
  // and, when the keyboard offers user modes, the user-mode list is filled
  // (uploading the per-key colours); the switch is set to exactly what
  // wskb.ini says.
  LightingReload ReloadAfterKeyboardChange();
  // The second half of a reload whose reads were made elsewhere (a device
  // job): `read` as ReloadDeviceState left it. Returns as ReloadLighting.
  LightingReload ApplyDeviceState(const DeviceState& read, bool afterKeyboardChange);
  // Fills the mode list and the ModeTable from the DeviceInfoBlock as last read.
  void BuildModeTable();

  // Makes the mode at the list position current and writes it. A mode number
  // the program does not know (or a position outside the list, mode 0)
  // becomes current but writes nothing.
  LightingWrite SelectMode(int position);
  // Level 0..4; a level equal to the held one writes nothing.
  LightingWrite SetBrightness(int level);
  // Slider position 0..4, speed 4 - position; an unchanged speed writes nothing.
  LightingWrite SetSpeedSliderPosition(int position);
  // The first direction (255) or the second (0).
  LightingWrite SetDirection(bool first);
  LightingWrite SetMulticolour(bool on);
  // Multicolour off and the single colour: byte 4 = 0, then bytes 5..7, in one transfer.
  LightingWrite SetColour(Rgb colour);
  // 0 red, 1 yellow, 2 green, 3 blue.
  LightingWrite SetFourColour(int choice);
  // 0..3.
  LightingWrite SetReportRate(int rate);
  // The default button, while the panel switch is on (otherwise nothing):
  // mode 1 and the default values, the profile's user lighting file anew from
  // the template, and the 35-byte default record.
  LightingWrite ResetLighting();

  // --- per-key colours (mode 20) ---

  // Reads the profile's user lighting file anew, shows the ten names, then LoadUserMode.
  LightingWrite FillUserModeList();
  // The present user mode's tool, colours and per-key colours into memory,
  // then UploadKeyColors.
  LightingWrite LoadUserMode();
  // Sends the profile's 126 per-key colours.
  LightingWrite UploadKeyColors();
  // In mode 20 only: paints the key at a position (the G keys' position and
  // positions without a key are left alone) with the free colour (tool 0) or
  // the base colour (tool 1, the key then follows the base colour).
  LightingWrite PaintKey(KeyPosition key, int tool);
  // The colour entry of a key of a profile's user mode, as a paint would
  // leave it: in the file always; in memory, on the keyboard and on the key
  // button only when that profile and user mode are the present ones.
  LightingWrite SetKeyColour(int profile, int userMode, KeyPosition key, const KeyColourEntry& entry);
  // The entry a key has now in the selected profile's memory.
  KeyColourEntry KeyColour(KeyPosition key) const;
  // A new base colour: every key that follows it takes it, and all are sent.
  LightingWrite ChangeBaseColor(Rgb colour);
  // These touch no key; each returns whether the file was written.
  bool ChangeFreeColor(Rgb colour);
  bool ChangeTool(int tool);  // 0 or 1, other values are ignored
  bool SaveUserModeSettings();
  // Index 0..9 becomes the present user mode, loaded, shown and sent.
  LightingWrite SelectUserMode(int index);
  bool RenameUserMode(int index, std::string_view name);
  // Each key of each profile follows the base colour exactly when its colour
  // is the present base colour.
  void RecomputeBaseColorMarks();
  // Tints every key button with its colour of the selected profile.
  void ShowKeyColors();

  // The user lighting file of a profile (0..2), read at first use.
  UserLightingFile& File(int profile);

 private:
  class DirectDevice final : public LightingDevice {
   public:
    explicit DirectDevice(DeviceCommands& commands) : commands_(commands) {}
    LightingWrite Write(std::string_view, Work work) override { return work(commands_); }

   private:
    DeviceCommands& commands_;
  };

  LightingReload Reload(bool afterKeyboardChange);
  std::uint16_t Address(std::size_t offset) const { return RecordAddress(state_.profile, offset); }
  LightingWrite WriteByte(std::size_t offset, std::uint8_t value, std::string_view field = {});
  // One byte at `offset` and the bytes at `offset2`, in one transfer.
  LightingWrite WriteBytes(std::size_t offset, std::uint8_t value, std::size_t offset2,
                           std::vector<std::uint8_t> bytes2);
  void ShowUserModeNames();

  DeviceCommands* commands_ = nullptr;  // for reloads; null when the owner reads
  std::optional<DirectDevice> direct_;
  LightingDevice& writer_;
  LightingView& view_;
  int languageIndex_;
  DeviceState device_;
  LightingState state_;
  ModeTable modes_;
  KeyColorTable keyColors_;
  // Made at first use, when the user data folder is known.
  std::array<std::optional<UserLightingFile>, kProfileCount> files_;
};

}  // namespace tolvaren
