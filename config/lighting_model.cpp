/*
 * Converts between the keyboard's raw bytes and the values the lighting panel works with.
 * DecodeLightingRecord unpacks one profile's record into a LightingState, and ResetRecordBytes
 * builds the bytes that go the other way for a reset. BuildModeTable numbers the offered modes by
 * list position, and WriteOnSelect tells which record bytes choosing such a mode writes.
 * KeyColorTable keeps colours and marks in two flat arrays that share one index, so the colours of
 * a profile lie together and can be handed out as one block.
 */
#include "config/lighting_model.h"

#include <algorithm>

namespace tolvaren {

ModeWrite WriteOnSelect(int mode) {
  switch (mode) {
    case 1: case 2: case 3: case 5: case 7: case 8: case 9: case 13: case 14: case 15:
      return ModeWrite::ModeAndMulticolour;
    case 4: case 6: case 10: case 11: case 12: case 16: case 17: case 18: case kPerKeyMode:
      return ModeWrite::ModeOnly;
    default:
      return ModeWrite::Nothing;
  }
}

int ModeTable::PositionOf(int mode) const {
  for (int i = 0; i < count; ++i)
    if (entries[static_cast<std::size_t>(i)].mode == mode) return entries[static_cast<std::size_t>(i)].position;
  return -1;
}

int ModeTable::ModeAt(int position) const {
  // The 0 returned here falls into the default case of WriteOnSelect, which writes nothing.
  if (position < 0 || position >= count) return 0;
  return entries[static_cast<std::size_t>(position)].mode;
}

ModeTable BuildModeTable(const DeviceInfoBlock& info) {
  ModeTable table;
  for (std::uint8_t mode : OfferedLightingModes(info)) {
    table.entries[static_cast<std::size_t>(table.count)] = {table.count, mode};
    ++table.count;
  }
  return table;
}

bool SupportsUserModes(const DeviceInfoBlock& info) {
  const auto modes = OfferedLightingModes(info);
  return std::find(modes.begin(), modes.end(), kPerKeyMode) != modes.end();
}

namespace {

Rgb ColourAt(const LightingRecordBytes& record, std::size_t offset) {
  return {record[offset], record[offset + 1], record[offset + 2]};
}

}  // namespace

void DecodeLightingRecord(const LightingRecordBytes& record, LightingState& state) {
  namespace r = lighting_record;
  state.mode = record[r::Mode];
  state.brightness = record[r::Brightness];
  state.speed = record[r::Speed];
  state.direction = record[r::Direction];
  state.multicolour = record[r::Multicolour] != 0;
  state.colour = ColourAt(record, r::Colour);
  // Clamped to the rates the panel knows: a stored 7 becomes 3. Mode, brightness and speed are
  // taken over as stored, so their readers must cope with values out of range.
  state.reportRate = std::min<int>(record[r::ReportRate], kMaxReportRate);
  state.fourColour = record[r::FourColour];
  // Bytes 18 and 19 only count when they hold a value they can mean.
  if (state.mode == 7 && record[r::SecondMulticolour] <= 1)
    state.secondMulticolour = record[r::SecondMulticolour] != 0;
  if (record[r::Trigger] <= 1) state.trigger = record[r::Trigger];
  state.stoneColour = ColourAt(record, r::StoneColour);
  state.stoneFlag = record[r::StoneFlag] != 0;
  state.ribbonColour = ColourAt(record, r::RibbonColour);
  state.ribbonFlag = record[r::RibbonFlag] != 0;
}

std::array<std::uint8_t, kResetRecordSize> ResetRecordBytes() {
  // The empty braces zero all 35 bytes, so bytes 9..34 need nothing after the nine of head.
  std::array<std::uint8_t, kResetRecordSize> bytes{};
  const std::uint8_t head[] = {1, 4, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 8};
  std::copy(std::begin(head), std::end(head), bytes.begin());
  return bytes;
}

std::size_t KeyColorTable::Index(int profile, int position) {
  return static_cast<std::size_t>(profile) * kKeyPositions + static_cast<std::size_t>(position);
}

Rgb KeyColorTable::Colour(int profile, int position) const {
  // Three bytes a key: profile 2, position 125 is entry 377 and starts at byte 1131 of 1134.
  // Neither argument is checked here, so both must be in range.
  const std::size_t at = Index(profile, position) * 3;
  return {bytes_[at], bytes_[at + 1], bytes_[at + 2]};
}

void KeyColorTable::SetColour(int profile, int position, Rgb colour) {
  const std::size_t at = Index(profile, position) * 3;
  bytes_[at] = colour.red;
  bytes_[at + 1] = colour.green;
  bytes_[at + 2] = colour.blue;
}

bool KeyColorTable::Mark(int profile, int position) const { return marks_[Index(profile, position)]; }

void KeyColorTable::SetMark(int profile, int position, bool followsBase) {
  marks_[Index(profile, position)] = followsBase;
}

// A view into bytes_, not a copy: later SetColour calls show through it, and it must not outlive
// the table. Profile 1 starts at byte 378.
std::span<const std::uint8_t, KeyColorTable::kSliceSize> KeyColorTable::Slice(int profile) const {
  return std::span<const std::uint8_t, kSliceSize>(bytes_.data() + static_cast<std::size_t>(profile) * kSliceSize,
                                                   kSliceSize);
}

}  // namespace tolvaren
