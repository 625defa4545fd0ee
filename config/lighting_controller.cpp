/*
 * Applies lighting changes to the state in memory and passes the matching bytes to the writer,
 * which either runs them at once or queues them. A reload works the other way: records read from
 * the keyboard are merged into the device state, and the selected profile's record is decoded into
 * the panel state. Per-key colours also live in the profile's user lighting file, which is read at
 * first use and supplies the colour table that is uploaded. SetProfile should come before a
 * reload, since addresses, files and colours all follow the selected profile.
 */
#include "config/lighting_controller.h"

#include <algorithm>
#include <vector>

#include "files/language.h"
#include "files/paths.h"
#include "files/settings.h"
#include "keys/key_buttons.h"

namespace tolvaren {

namespace {

void ClearOfferedModes(DeviceInfoBlock& info) {
  std::fill_n(info.begin() + device_info::ModesBegin, device_info::ModesCount, std::uint8_t{0});
}

}  // namespace

// The writer refers to the DirectDevice held in direct_. That member must stay declared before
// writer_, because members are built in declaration order and emplace needs an optional that
// already exists.
LightingController::LightingController(DeviceCommands& commands, LightingView& view, int languageIndex)
    : commands_(&commands),
      writer_(direct_.emplace(commands)),
      view_(view),
      languageIndex_(languageIndex) {}

// commands_ stays null here, which is what makes Reload answer InfoNotRead without touching the
// panel.
LightingController::LightingController(LightingDevice& device, LightingView& view, int languageIndex)
    : writer_(device),
      view_(view),
      languageIndex_(languageIndex) {}

// The namespace is spelled out because the plain name would find this member, which takes no
// argument.
bool LightingController::SupportsUserModes() const { return tolvaren::SupportsUserModes(device_.info); }

void LightingController::SetProfile(int profile) {
  // Only the index changes. The decoded values and the user mode remain those of the former
  // profile until a reload or LoadUserMode replaces them.
  if (profile >= 0 && profile < static_cast<int>(kProfileCount)) state_.profile = profile;
}

// The index is not checked, so callers must pass 0..2. The object stays in its array slot, so
// later calls return the same one with what it has loaded.
UserLightingFile& LightingController::File(int profile) {
  std::optional<UserLightingFile>& file = files_[static_cast<std::size_t>(profile)];
  if (!file) {
    file = UserLightingFile::OfProfile(profile);
    file->Load();
  }
  return *file;
}

// --- the lighting record ---

LightingReload LightingController::ReloadLighting() { return Reload(false); }

LightingReload LightingController::ReloadAfterKeyboardChange() { return Reload(true); }

LightingReload LightingController::Reload(bool afterKeyboardChange) {
  if (!commands_) return LightingReload::InfoNotRead;
  // The read works on a copy, and ApplyDeviceState alone decides which parts of it replace the
  // held state.
  DeviceState read = device_;
  ReloadDeviceState(*commands_, read);
  return ApplyDeviceState(read, afterKeyboardChange);
}

LightingReload LightingController::ApplyDeviceState(const DeviceState& read, bool afterKeyboardChange) {
  view_.ClearModeList();
  modes_.count = 0;
  device_.info = read.info;
  device_.infoRead = read.infoRead;
  device_.lightingRead = read.lightingRead;
  for (std::size_t p = 0; p < kProfileCount; ++p)
    if (read.lightingRead[p]) device_.lighting[p] = read.lighting[p];
  if (!device_.infoRead) {
    // With the mode bytes zeroed, a later BuildModeTable cannot list modes from a block that was
    // not read.
    ClearOfferedModes(device_.info);
    return LightingReload::InfoNotRead;
  }
  // A record that could not be read keeps the bytes of the read before.
  state_.records = device_.lighting;
  // This also uploads the colours. The result of that upload is dropped, as the return value tells
  // only about the reads.
  if (afterKeyboardChange && SupportsUserModes()) FillUserModeList();
  DecodeLightingRecord(state_.records[static_cast<std::size_t>(state_.profile)], state_);
  const bool switchOn = ReadLightingSwitchSetting();
  // After a change on the keyboard the switch follows the setting both ways. Otherwise the setting
  // can only turn it on, so a switch the user has turned on stays on when the setting is off.
  if (afterKeyboardChange) state_.panelSwitch = switchOn;
  else if (switchOn) state_.panelSwitch = true;
  return LightingReload::Read;
}

void LightingController::BuildModeTable() {
  view_.ClearModeList();
  // Texts are appended in table order, so a list position is also the table index that SelectMode
  // looks up.
  modes_ = tolvaren::BuildModeTable(device_.info);
  for (int i = 0; i < modes_.count; ++i)
    view_.AppendModeListItem(GetModeText(modes_.ModeAt(i), languageIndex_));
}

LightingWrite LightingController::WriteByte(std::size_t offset, std::uint8_t value, std::string_view field) {
  // The address is worked out now and captured, so a queued write still reaches the profile that
  // was selected when the change was made. The span points at the closure's own copy of the value.
  return writer_.Write(field, [address = Address(offset), value](DeviceCommands& commands) {
    return WriteParameter(commands, address, std::span(&value, 1));
  });
}

LightingWrite LightingController::WriteBytes(std::size_t offset, std::uint8_t value, std::size_t offset2,
                                             std::vector<std::uint8_t> bytes2) {
  // The closure owns the second block of bytes, because the caller's vector is gone by the time a
  // queued write runs. The field is left empty since two fields are written, and a queue must not
  // drop this as a stale write of one.
  return writer_.Write({}, [first = Address(offset), value, second = Address(offset2),
                            bytes2 = std::move(bytes2)](DeviceCommands& commands) {
    const ParameterWrite writes[] = {{first, std::span(&value, 1)}, {second, bytes2}};
    return WriteParameters(commands, writes);
  });
}

LightingWrite LightingController::SelectMode(int position) {
  const int mode = modes_.ModeAt(position);
  const auto modeByte = static_cast<std::uint8_t>(mode);
  LightingWrite r = result::Success;
  switch (WriteOnSelect(mode)) {
    case ModeWrite::Nothing:
      break;  // shown in the list, but the keyboard is not told
    // The multicolour flag held in memory goes along with the mode in one transfer, so the two
    // arrive together.
    case ModeWrite::ModeAndMulticolour: {
      const std::uint8_t flag = state_.multicolour ? 1 : 0;
      r = WriteBytes(lighting_record::Mode, modeByte, lighting_record::Multicolour, {flag});
      break;
    }
    case ModeWrite::ModeOnly:
      r = WriteByte(lighting_record::Mode, modeByte);
      if (mode == kPerKeyMode) ShowKeyColors();
      break;
  }
  // The mode becomes current whatever the write returned, and before the preview restarts.
  state_.mode = mode;
  view_.RestartPreview();
  return r;
}

LightingWrite LightingController::SetBrightness(int level) {
  // Clamping comes before the comparison: 9 becomes 4, and writes nothing if 4 is already held.
  level = std::clamp(level, 0, kMaxLevel);
  if (level == state_.brightness) return result::Success;
  state_.brightness = level;
  return WriteByte(lighting_record::Brightness, static_cast<std::uint8_t>(level), lighting_field::kBrightness);
}

LightingWrite LightingController::SetSpeedSliderPosition(int position) {
  // The slider runs against the stored value: position 1 gives speed 3, and position 4 gives speed
  // 0.
  const int speed = kMaxLevel - std::clamp(position, 0, kMaxLevel);
  if (speed == state_.speed) return result::Success;
  state_.speed = speed;
  return WriteByte(lighting_record::Speed, static_cast<std::uint8_t>(speed), lighting_field::kSpeed);
}

LightingWrite LightingController::SetDirection(bool first) {
  state_.direction = first ? kDirectionFirst : kDirectionSecond;
  return WriteByte(lighting_record::Direction, state_.direction);
}

LightingWrite LightingController::SetMulticolour(bool on) {
  state_.multicolour = on;
  return WriteByte(lighting_record::Multicolour, on ? 1 : 0);
}

LightingWrite LightingController::SetColour(Rgb colour) {
  state_.multicolour = false;
  state_.colour = colour;
  return WriteBytes(lighting_record::Multicolour, 0, lighting_record::Colour,
                    {colour.red, colour.green, colour.blue});
}

LightingWrite LightingController::SetFourColour(int choice) {
  state_.fourColour = std::clamp(choice, 0, kMaxFourColour);
  return WriteByte(lighting_record::FourColour, static_cast<std::uint8_t>(state_.fourColour));
}

LightingWrite LightingController::SetReportRate(int rate) {
  state_.reportRate = std::clamp(rate, 0, kMaxReportRate);
  return WriteByte(lighting_record::ReportRate, static_cast<std::uint8_t>(state_.reportRate));
}

LightingWrite LightingController::ResetLighting() {
  if (!state_.panelSwitch) return result::Success;

  const int position = modes_.PositionOf(1);
  if (position >= 0) view_.SelectModeListItem(position);
  // When mode 1 is not offered, the position is negative and nothing is written here. The result
  // is dropped, because the full record sent at the end is the write that is reported.
  SelectMode(position);

  // The defaults are set after SelectMode, which would otherwise leave mode 0 current when mode 1
  // is not in the list.
  state_.mode = 1;
  state_.brightness = kMaxLevel;
  state_.speed = 2;
  state_.direction = kDirectionSecond;
  state_.multicolour = true;
  state_.colour = state_.stoneColour = state_.ribbonColour = kWhite;
  state_.stoneFlag = state_.ribbonFlag = true;
  state_.secondMulticolour = true;
  state_.reportRate = 0;
  view_.ShowLightingValues(state_);

  if (SupportsUserModes()) {
    // The file must be replaced before the names and colours are taken from it. LoadUserMode then
    // sets the tool, base and free colours from the template and uploads the key colours.
    File(state_.profile).ReplaceWith(UserLightingTemplatePath());
    ShowUserModeNames();
    LoadUserMode();
    view_.ShowUserMode(state_);
  }

  return writer_.Write({}, [address = Address(0)](DeviceCommands& commands) {
    const auto record = ResetRecordBytes();
    return WriteParameter(commands, address, record);
  });
}

// --- per-key colours ---

void LightingController::ShowUserModeNames() {
  const UserLightingFile& file = File(state_.profile);
  std::vector<std::string> names;
  for (int i = 0; i < kUserModeCount; ++i) names.push_back(file.ModeName(i));
  view_.ShowUserModeNames(names);
}

LightingWrite LightingController::FillUserModeList() {
  // File() reads the disk only at first use, so this explicit Load picks up changes made to the
  // file since then.
  File(state_.profile).Load();
  ShowUserModeNames();
  return LoadUserMode();
}

LightingWrite LightingController::LoadUserMode() {
  const int p = state_.profile;
  const UserLightingFile& file = File(p);
  // The mode index comes from the file and not from state_.userMode, so whoever switches modes
  // must write it to the file first.
  const int u = file.PresentMode();
  const UserModeSettings settings = file.Settings(u);
  state_.userMode = u;
  state_.tool = settings.tool;
  state_.baseColour = settings.baseColour;
  state_.freeColour = settings.freeColour;
  // Positions without a button keep the colour they had in memory, and the upload sends those too.
  for (const KeyButton& button : KeyButtons()) {
    const KeyColourEntry entry = file.Key(u, button.position);
    keyColors_.SetColour(p, button.position, entry.colour);
    keyColors_.SetMark(p, button.position, entry.followsBase);
  }
  return UploadKeyColors();
}

LightingWrite LightingController::UploadKeyColors() {
  const auto p = static_cast<unsigned>(state_.profile);
  // The work gets its own copy of the colours, so later painting cannot alter an upload that is
  // still queued.
  std::array<std::uint8_t, KeyColorTable::kSliceSize> colours{};
  std::ranges::copy(keyColors_.Slice(state_.profile), colours.begin());
  return writer_.Write({}, [p, colours](DeviceCommands& commands) {
    return tolvaren::UploadKeyColors(commands, p, colours);
  });
}

LightingWrite LightingController::PaintKey(KeyPosition key, int tool) {
  const KeyButton* button = KeyButtonAt(key);
  if (state_.mode != kPerKeyMode || !button || (tool != 0 && tool != 1)) return result::Success;
  // Tool 1 gives the base colour with the follow mark set. Tool 0 gives the free colour with the
  // mark cleared, so a later base colour change passes that key by.
  const KeyColourEntry entry{tool == 1 ? state_.baseColour : state_.freeColour, tool == 1};
  return SetKeyColour(state_.profile, state_.userMode, key, entry);
}

LightingWrite LightingController::SetKeyColour(int profile, int userMode, KeyPosition key,
                                               const KeyColourEntry& entry) {
  const KeyButton* button = KeyButtonAt(key);
  if (!button || profile < 0 || static_cast<std::size_t>(profile) >= kProfileCount) return result::Success;
  const KeyEntryWrite write{button->position, entry};
  // Memory and keyboard hold just the present user mode of a profile, so an entry for another mode
  // or profile goes to the file alone.
  if (profile != state_.profile || userMode != state_.userMode) {
    File(profile).WriteKeys(userMode, std::span(&write, 1));
    return result::Success;
  }
  view_.TintKey(key, entry.colour);
  const LightingWrite r = writer_.Write(
      {}, [p = static_cast<unsigned>(profile), position = static_cast<unsigned>(button->position),
           rgb = std::array{entry.colour.red, entry.colour.green, entry.colour.blue}](DeviceCommands& commands) {
        return WriteKeyColorsOf(commands, p, position, rgb);
      });
  keyColors_.SetColour(profile, button->position, entry.colour);
  keyColors_.SetMark(profile, button->position, entry.followsBase);
  File(profile).WriteKeys(state_.userMode, std::span(&write, 1));
  return r;
}

KeyColourEntry LightingController::KeyColour(KeyPosition key) const {
  const KeyButton* button = KeyButtonAt(key);
  if (!button) return {};
  return {keyColors_.Colour(state_.profile, button->position), keyColors_.Mark(state_.profile, button->position)};
}

LightingWrite LightingController::ChangeBaseColor(Rgb colour) {
  if (colour == state_.baseColour) return result::Success;
  const int p = state_.profile;
  state_.baseColour = colour;
  // The settings are saved after baseColour changes, since SaveUserModeSettings writes what state_
  // holds.
  SaveUserModeSettings();

  std::vector<KeyEntryWrite> writes;
  // Takes a key along only if its mark is set, and collects its entry so that the file is written
  // once for all keys. The entry keeps the mark, so the key still follows the base colour after
  // the file is loaded again.
  const auto follow = [&](KeyPosition key) {
    if (!keyColors_.Mark(p, key.value)) return;
    keyColors_.SetColour(p, key.value, colour);
    view_.TintKey(key, colour);
    writes.push_back({key.value, {colour, true}});
  };
  // The file takes the keys in the picture's order, the G keys and Fn last.
  for (const KeyButton& button : KeyButtons())
    if (button.position != kFnPosition) follow(KeyPosition{button.position});
  follow(kGKeysPosition);
  follow(KeyPosition{kFnPosition});
  File(p).WriteKeys(state_.userMode, writes);
  return UploadKeyColors();
}

bool LightingController::SaveUserModeSettings() {
  // Tool and both colours are written together, so a caller changes its one value in state_ first
  // and the others go out as they stand.
  return File(state_.profile)
      .WriteSettings(state_.userMode, {state_.tool, state_.baseColour, state_.freeColour});
}

bool LightingController::ChangeFreeColor(Rgb colour) {
  state_.freeColour = colour;
  return SaveUserModeSettings();
}

bool LightingController::ChangeTool(int tool) {
  if (tool != 0 && tool != 1) return false;
  state_.tool = tool;
  return SaveUserModeSettings();
}

LightingWrite LightingController::SelectUserMode(int index) {
  if (index < 0 || index >= kUserModeCount) return result::Success;
  state_.userMode = index;
  // This has to come before LoadUserMode, which reads the present mode back from the file.
  File(state_.profile).WritePresentMode(index);
  const LightingWrite r = LoadUserMode();
  view_.ShowUserMode(state_);
  ShowKeyColors();
  return r;
}

bool LightingController::RenameUserMode(int index, std::string_view name) {
  if (index < 0 || index >= kUserModeCount) return false;
  // The list shows the new name even when the file write then fails, and the return value reports
  // only the file.
  view_.ReplaceUserModeName(index, name);
  return File(state_.profile).WriteModeName(index, name);
}

// One base colour, that of the present user mode, is compared with the keys of all three profiles.
// A key painted with a free colour equal to it becomes a follower too. Only the marks in memory
// change: nothing is sent or written to the file.
void LightingController::RecomputeBaseColorMarks() {
  for (int p = 0; p < static_cast<int>(kProfileCount); ++p)
    for (int k = 0; k < kKeyPositionCount; ++k)
      keyColors_.SetMark(p, k, keyColors_.Colour(p, k) == state_.baseColour);
}

void LightingController::ShowKeyColors() {
  const int p = state_.profile;
  for (const KeyButton& button : KeyButtons())
    view_.TintKey(KeyPosition{button.position}, keyColors_.Colour(p, button.position));
  // The G keys share one tint, taken from the colour held at kGButtonPosition and shown on the
  // button at kGKeysPosition.
  view_.TintKey(kGKeysPosition, keyColors_.Colour(p, kGButtonPosition));
}

}  // namespace tolvaren
