#pragma once
// Profile files (.fwc): a whole configuration on disk.
//
//   0      ProfileHeader (32 bytes)
//   32     DeviceRecord (32 bytes, fixed)
//   64     2048 key records of 16 bytes (4 pages of 512)
//   32832  macro records, 16512 bytes each
//   then   the string area: the texts of LaunchProgram and TextBlock records,
//          UTF-16LE with their terminators, packed in record order; such a
//          record's value is the byte offset of its text in the area.
//
// Everything little-endian. Files come from anywhere, so the readers here
// trust nothing in them beyond the bytes actually read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/config_image.h"

namespace tolvaren {

inline constexpr std::size_t kProfileHeaderSize = 32;
inline constexpr std::size_t kDeviceRecordSize = 32;
inline constexpr std::size_t kKeyRecordsOffset = kProfileHeaderSize + kDeviceRecordSize;  // 64
inline constexpr std::size_t kMainBlockSize = kKeyRecordsOffset + kKeyRecordCount * sizeof(KeyAction);
inline constexpr std::size_t kMacroRecordSize = sizeof(MacroRecord);
static_assert(kMainBlockSize == 32832 && kMacroRecordSize == 16512);

inline constexpr std::uint16_t kProfileMagic = 0x4446;  // the bytes 'F' 'D'
inline constexpr char kProfileFileExtension[] = "fwc";

using ProfileHeaderBytes = std::array<std::uint8_t, kProfileHeaderSize>;

struct ProfileHeader {
  std::uint16_t magic = kProfileMagic;
  std::uint16_t headerSize = kProfileHeaderSize;
  std::uint16_t field4 = 3;
  std::uint16_t field6 = 1;
  std::uint32_t totalSize = kMainBlockSize;  // main block + macros + string area
  std::uint16_t recordCount = kKeyRecordCount;
  std::uint16_t macroCount = 0;
  std::uint32_t textBytes = 0;
  std::uint8_t flag = 0;      // 0 or 1; every writer writes 0
  std::uint8_t checksum = 0;  // sum of bytes 0..30, modulo 256
};

// The header a writer puts before macroCount macros and textBytes of texts,
// with its checksum.
ProfileHeaderBytes EncodeProfileHeader(std::uint16_t macroCount, std::uint32_t textBytes, std::uint8_t flag = 0);
ProfileHeader DecodeProfileHeader(std::span<const std::uint8_t, kProfileHeaderSize> bytes);
std::uint8_t ProfileHeaderChecksum(std::span<const std::uint8_t, kProfileHeaderSize> bytes);

// The fixed second record every writer puts after the header (it holds the
// keyboard's USB ids at bytes 16..19); readers do not check it.
const std::array<std::uint8_t, kDeviceRecordSize>& DeviceRecordBytes();

// Why a file is refused before it is restored; Valid when it is not. The
// faults from NoProfileMark on are the header's.
enum class ProfileCheck {
  Valid,
  NotFound,
  CannotOpen,           // a folder, FIFO or anything else but a regular file, or no permission to read it
  CannotRead,           // opened, but its header could not be read
  TooSmall,             // under 32832 bytes
  TooLarge,             // over 16 MiB (a full configuration is under 100 KB)
  NoProfileMark,        // it does not start with the magic
  UnknownHeaderKind,    // header size or fields 4 and 6 are not ours
  TotalBelowMainBlock,  // the stated total is under 32832 bytes
  WrongKeyRecordCount,  // not 2048 key records
  TooManyMacros,        // more than 100
  BadFlag,              // neither 0 nor 1
  SizesDoNotAddUp,      // the total is not main block + macros + texts
  BadChecksum,
};
// Whether what is wrong is the header (the user is then told the file is not
// a profile file; files refused for the other reasons are refused silently).
bool IsHeaderFault(ProfileCheck check);

// What is wrong with a header (checksum aside); Valid when nothing is. The
// total size is checked against the header's own fields, not against the
// length of the file.
ProfileCheck ProfileHeaderFault(const ProfileHeader& header);

// The file form of an image. Points the value of every LaunchProgram and
// TextBlock record that has a text at its text in the string area (a text
// that does not fit what is left of the area keeps its record's value).
std::vector<std::uint8_t> SerializeProfile(ConfigImage& image);

// The main block of an image with no macros and no texts: header, device
// record and the fresh key table.
std::vector<std::uint8_t> EmptyProfileBytes();

enum class ProfileLoad {
  Ok,
  CannotRead,     // missing, not a regular file, over 16 MiB, or cannot be opened or read
  TooShort,       // not even the main block, or fewer macro records than the header names
  TooManyMacros,  // more than 100 macros
  OutOfMemory,
};

// Reads a profile file's bytes into an image (which is replaced as a whole;
// on failure it is left as it was). Macro records are kept as stored, but an
// action count above 2000 is cut to 2000 and the name always ends within its
// field. The string area is what the header states or, when the file is
// shorter, what the file holds. A text record whose offset lies outside the
// area or whose text has no terminator inside it loses its text; the others
// get the text their offset points at.
ProfileLoad ParseProfile(std::span<const std::uint8_t> bytes, ConfigImage& image);
// The same from a file.
ProfileLoad LoadProfileFile(const std::filesystem::path& path, ConfigImage& image);

// Checks a file before it is restored: its size and its header.
ProfileCheck ValidateProfileFile(const std::filesystem::path& path);

// Writes the bytes to a fresh file in the same folder and renames it over
// path, so that a failed write leaves what was there before. False when
// anything fails (nothing is left behind then) or when path is not a regular
// file (see ReplaceFileContents).
bool WriteFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The whole file, at most maxBytes of it; nothing when it cannot be read,
// is not a regular file or is over 16 MiB.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path,
                                                       std::uintmax_t maxBytes);

}  // namespace tolvaren
