#pragma once
// The lighting data the program keeps: the modes the keyboard offers, the
// 42-byte lighting record of each onboard profile and its decoded values, and
// the per-key colours of the per-key custom mode.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "device/device_commands.h"
#include "device/device_conversations.h"

namespace tolvaren {

// A colour: red, green and blue bytes. In 24-bit form red is the low byte,
// green the middle and blue the high byte.
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const Rgb&, const Rgb&) = default;
  constexpr std::uint32_t Packed() const {
    return std::uint32_t{red} | std::uint32_t{green} << 8 | std::uint32_t{blue} << 16;
  }
  static constexpr Rgb FromPacked(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16)};
  }
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};

// Byte offsets inside a LightingRecord.
namespace lighting_record {
inline constexpr std::size_t Mode = 0;
inline constexpr std::size_t Brightness = 1;
inline constexpr std::size_t Speed = 2;
inline constexpr std::size_t Direction = 3;
inline constexpr std::size_t Multicolour = 4;
inline constexpr std::size_t Colour = 5;  // red, green, blue
inline constexpr std::size_t ReportRate = 15;
inline constexpr std::size_t FourColour = 17;
inline constexpr std::size_t SecondMulticolour = 18;
inline constexpr std::size_t Trigger = 19;
inline constexpr std::size_t StoneColour = 25;
inline constexpr std::size_t StoneFlag = 28;
inline constexpr std::size_t RibbonColour = 30;
inline constexpr std::size_t RibbonFlag = 33;
}  // namespace lighting_record

// Brightness, speed and slider positions run 0..kMaxLevel; report rates 0..kMaxReportRate.
inline constexpr int kMaxLevel = 4;
inline constexpr int kMaxReportRate = 3;
inline constexpr int kMaxFourColour = 3;  // 0 red, 1 yellow, 2 green, 3 blue
// The direction byte: the panel's first direction picture, and its second.
inline constexpr std::uint8_t kDirectionFirst = 255;
inline constexpr std::uint8_t kDirectionSecond = 0;
// The per-key custom mode.
inline constexpr int kPerKeyMode = 20;
inline constexpr std::size_t kModeSlots = device_info::ModesCount;  // 32

// What selecting a mode writes to the profile's record.
enum class ModeWrite {
  ModeAndMulticolour,  // byte 0, then byte 4 = the multicolour flag
  ModeOnly,            // byte 0
  Nothing,             // a mode number the program does not know
};
ModeWrite WriteOnSelect(int mode);

// The modes of the mode list: entry i is the i-th list item.
struct ModeTable {
  struct Entry {
    int position = 0;
    int mode = 0;
  };
  std::array<Entry, kModeSlots> entries{};
  int count = 0;  // items of the present list

  // The list position of the first item showing the mode, -1 when none does.
  int PositionOf(int mode) const;
  // The mode number at a list position, 0 (no mode) outside the list.
  int ModeAt(int position) const;
};

// The offered modes of DeviceInfoBlock bytes 12..43, in order, zero bytes skipped.
ModeTable BuildModeTable(const DeviceInfoBlock& info);
// Whether the keyboard offers the per-key custom mode.
bool SupportsUserModes(const DeviceInfoBlock& info);

// What the lighting panel shows and edits: the selected onboard profile, its
// three records as last read and the decoded values of the selected one.
struct LightingState {
  int profile = 0;  // 0..2
  std::array<LightingRecordBytes, kProfileCount> records{};

  int mode = 0;
  int brightness = 0;
  int speed = 0;  // the keyboard's value; the speed slider shows kMaxLevel - speed
  std::uint8_t direction = 0;
  bool multicolour = false;
  Rgb colour;
  int reportRate = 0;
  int fourColour = 0;  // as stored; the panel shows a value above 3 as red
  bool secondMulticolour = false;
  int trigger = 0;
  Rgb stoneColour;
  bool stoneFlag = false;
  Rgb ribbonColour;
  bool ribbonFlag = false;

  bool panelSwitch = false;  // the lighting panel is on

  // The per-key custom mode's present user mode.
  int tool = 0;  // 0 paints with the free colour, 1 with the base colour
  Rgb baseColour;
  Rgb freeColour;
  int userMode = 0;  // 0..9
};

// Decodes a record into the state's decoded values (profile and records are left alone).
void DecodeLightingRecord(const LightingRecordBytes& record, LightingState& state);

// The bytes the reset writes at the start of a record: mode 1, brightness 4,
// speed 2, direction 0, multicolour 255, colour white, byte 8 = 8, then zeros.
inline constexpr std::size_t kResetRecordSize = 35;
std::array<std::uint8_t, kResetRecordSize> ResetRecordBytes();

// The address of a record byte in ProfileParams.
constexpr std::uint16_t RecordAddress(int profile, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<std::size_t>(profile) * kLightingRecordSize + offset);
}

// Per-key colours of the three profiles, and beside each key the mark that
// says it follows the base colour. The nine G keys share one position (125).
class KeyColorTable {
 public:
  static constexpr std::size_t kSliceSize = kKeyPositions * 3;  // 378

  Rgb Colour(int profile, int position) const;
  void SetColour(int profile, int position, Rgb colour);
  bool Mark(int profile, int position) const;
  void SetMark(int profile, int position, bool followsBase);
  // Red, green, blue of positions 0..125 of a profile.
  std::span<const std::uint8_t, kSliceSize> Slice(int profile) const;

 private:
  static std::size_t Index(int profile, int position);
  std::array<std::uint8_t, kSliceSize * kProfileCount> bytes_{};
  std::array<bool, kKeyPositions * kProfileCount> marks_{};
};

}  // namespace tolvaren
