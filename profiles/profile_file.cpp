/*
 * Turns a ConfigImage into the bytes of a profile file and back, and checks such files. Writing
 * packs the texts first, because the header states their size and the key records hold their
 * offsets. Reading goes from the header to the macro count, then to the macro records and the
 * string area, with each length bounded before it is used. ValidateProfileFile is the strict
 * reader, which also checks flag, total and checksum; LoadProfileFile and ParseProfile look only
 * at the counts and lengths they need, so a caller that wants the strict check runs it first.
 */
#include "profiles/profile_file.h"

#include "files/replace_file.h"
#include "files/safe_read.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <system_error>

namespace tolvaren {

// Key and macro records are kept in memory exactly as they are stored.
static_assert(std::endian::native == std::endian::little);

namespace {

void Put16(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
void Put32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}
std::uint16_t Get16(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}
std::uint32_t Get32(std::span<const std::uint8_t> in, std::size_t at) {
  return Get16(in, at) | (static_cast<std::uint32_t>(Get16(in, at + 2)) << 16);
}

// Works in 64 bits so that header fields at their largest cannot wrap. Three macros without texts
// give 32832 + 3 * 16512 = 82368.
std::uint64_t TotalSize(std::uint64_t macroCount, std::uint64_t textBytes) {
  return kMainBlockSize + macroCount * kMacroRecordSize + textBytes;
}

bool IsTextRecord(const KeyAction& record) {
  return record.Type() == KeyActionType::LaunchProgram || record.Type() == KeyActionType::TextBlock;
}

// The text at a byte offset (rounded down to even) of the area, up to its
// terminator; nothing when the offset or the terminator lies outside the area.
TextSlot TextAt(std::span<const std::uint8_t> area, std::uint32_t offset) {
  // Clearing the low bit turns offset 7 into 6. An offset past the area skips the loop and gives
  // nothing, while a terminator right at the offset gives an empty text, which is not the same as
  // none.
  std::size_t at = offset & ~std::size_t{1};
  std::u16string text;
  for (; at + 1 < area.size(); at += 2) {
    const auto unit = static_cast<char16_t>(Get16(area, at));
    if (unit == u'\0') return text;
    text += unit;
  }
  return std::nullopt;
}

}  // namespace

std::uint8_t ProfileHeaderChecksum(std::span<const std::uint8_t, kProfileHeaderSize> bytes) {
  unsigned sum = 0;
  // Stops before byte 31, the checksum's own place, so the sum is the same before the checksum is
  // stored and after.
  for (std::size_t i = 0; i + 1 < kProfileHeaderSize; ++i) sum += bytes[i];
  return static_cast<std::uint8_t>(sum & 0xFF);
}

ProfileHeaderBytes EncodeProfileHeader(std::uint16_t macroCount, std::uint32_t textBytes, std::uint8_t flag) {
  // Starts as zeros: bytes 20 to 29 are set by no field below and are written as 0.
  ProfileHeaderBytes out{};
  Put16(out, 0, kProfileMagic);
  Put16(out, 2, kProfileHeaderSize);
  Put16(out, 4, 3);
  Put16(out, 6, 1);
  // Wraps like the 32-bit field it is; no image of ours comes near 4 GiB.
  Put32(out, 8, static_cast<std::uint32_t>(TotalSize(macroCount, textBytes)));
  Put16(out, 12, kKeyRecordCount);
  Put16(out, 14, macroCount);
  Put32(out, 16, textBytes);
  out[30] = flag;
  // Has to come last, since it sums the bytes stored above.
  out[31] = ProfileHeaderChecksum(out);
  return out;
}

ProfileHeader DecodeProfileHeader(std::span<const std::uint8_t, kProfileHeaderSize> bytes) {
  ProfileHeader h;
  h.magic = Get16(bytes, 0);
  h.headerSize = Get16(bytes, 2);
  h.field4 = Get16(bytes, 4);
  h.field6 = Get16(bytes, 6);
  h.totalSize = Get32(bytes, 8);
  h.recordCount = Get16(bytes, 12);
  h.macroCount = Get16(bytes, 14);
  h.textBytes = Get32(bytes, 16);
  h.flag = bytes[30];
  h.checksum = bytes[31];
  return h;
}

const std::array<std::uint8_t, kDeviceRecordSize>& DeviceRecordBytes() {
  static constexpr std::array<std::uint8_t, kDeviceRecordSize> kRecord{
      0x4B, 0x48, 0x20, 0x00, 0x20, 0x80, 0x00, 0x00, 0x04, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
      0x45, 0x0C, 0x04, 0x50, 0x4F, 0x1C, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  return kRecord;
}

bool IsHeaderFault(ProfileCheck check) {
  // Depends on the order of the enumerators: a new header fault belongs after NoProfileMark, a
  // fault of the file itself before it.
  return static_cast<int>(check) >= static_cast<int>(ProfileCheck::NoProfileMark);
}

// The first fault found is the one reported, so a foreign file is named by its missing mark and
// not by the odd sizes that follow from it.
ProfileCheck ProfileHeaderFault(const ProfileHeader& h) {
  if (h.magic != kProfileMagic) return ProfileCheck::NoProfileMark;
  if (h.headerSize != kProfileHeaderSize || h.field4 != 3 || h.field6 != 1) return ProfileCheck::UnknownHeaderKind;
  if (h.totalSize < kMainBlockSize) return ProfileCheck::TotalBelowMainBlock;
  if (h.recordCount != kKeyRecordCount) return ProfileCheck::WrongKeyRecordCount;
  if (h.macroCount > kMaxMacros) return ProfileCheck::TooManyMacros;
  if (h.flag > 1) return ProfileCheck::BadFlag;
  // The stated total has 32 bits and the computed one 64, so fields that add up to more than 4 GiB
  // cannot match by wrapping.
  if (h.totalSize != TotalSize(h.macroCount, h.textBytes)) return ProfileCheck::SizesDoNotAddUp;
  return ProfileCheck::Valid;
}

std::vector<std::uint8_t> SerializeProfile(ConfigImage& image) {
  // PackTexts also sets the text records' offsets in image, so it has to run before the key
  // records are copied below.
  const std::vector<std::uint8_t> texts = PackTexts(image);
  const std::size_t macroBytes = image.macros.size() * kMacroRecordSize;
  std::vector<std::uint8_t> out(kMainBlockSize + macroBytes + texts.size());
  const ProfileHeaderBytes header =
      EncodeProfileHeader(static_cast<std::uint16_t>(image.macros.size()), static_cast<std::uint32_t>(texts.size()));
  auto at = std::copy(header.begin(), header.end(), out.begin());
  at = std::copy(DeviceRecordBytes().begin(), DeviceRecordBytes().end(), at);
  std::memcpy(&*at, image.keys.data(), sizeof(image.keys));
  at += sizeof(image.keys);
  // Without macros there is nothing to copy, and without texts as well the iterator already stands
  // at the end of out, where it must not be dereferenced.
  if (macroBytes != 0) std::memcpy(&*at, image.macros.data(), macroBytes);
  at += static_cast<std::ptrdiff_t>(macroBytes);
  std::copy(texts.begin(), texts.end(), at);
  return out;
}

std::vector<std::uint8_t> EmptyProfileBytes() {
  auto image = std::make_unique<ConfigImage>();
  ResetKeyTable(image->keys);
  return SerializeProfile(*image);
}

// Fills a separate image and moves it over the caller's at the end, so that running out of memory
// half way leaves the caller's image alone.
ProfileLoad ParseProfile(std::span<const std::uint8_t> bytes, ConfigImage& image) {
  if (bytes.size() < kMainBlockSize) return ProfileLoad::TooShort;
  const ProfileHeader header = DecodeProfileHeader(bytes.first<kProfileHeaderSize>());
  // Checked before the count sizes anything: at most 100 * 16512 bytes are then set aside for
  // macros.
  if (header.macroCount > kMaxMacros) return ProfileLoad::TooManyMacros;
  const std::size_t macroBytes = std::size_t{header.macroCount} * kMacroRecordSize;
  // A header that names 2 macros needs 32832 + 33024 = 65856 bytes; a missing string area is no
  // error.
  if (bytes.size() < kMainBlockSize + macroBytes) return ProfileLoad::TooShort;
  try {
    auto loaded = std::make_unique<ConfigImage>();
    std::memcpy(loaded->keys.data(), bytes.data() + kKeyRecordsOffset, sizeof(loaded->keys));
    loaded->macros.resize(header.macroCount);
    if (macroBytes != 0) std::memcpy(loaded->macros.data(), bytes.data() + kMainBlockSize, macroBytes);
    for (MacroRecord& macro : loaded->macros) {
      // Stored counts are untrusted; cutting them here keeps later loops over the actions inside
      // the record.
      macro.count = std::min<std::uint16_t>(macro.count, kMaxMacroActions);
      macro.name.back() = u'\0';
    }
    const std::span<const std::uint8_t> rest = bytes.subspan(kMainBlockSize + macroBytes);
    // Takes the smaller of what the header states and what is there, so bytes behind the stated
    // area are ignored and a short file cannot lead past its end.
    const std::span<const std::uint8_t> area = rest.first(std::min<std::size_t>(rest.size(), header.textBytes));
    for (std::size_t k = 0; k < loaded->keys.size(); ++k)
      if (IsTextRecord(loaded->keys[k])) loaded->texts[k] = TextAt(area, loaded->keys[k].value);
    image = std::move(*loaded);
  } catch (const std::bad_alloc&) {
    return ProfileLoad::OutOfMemory;
  }
  return ProfileLoad::Ok;
}

ProfileLoad LoadProfileFile(const std::filesystem::path& path, ConfigImage& image) {
  RegularFileReader reader(path, kProfileFileSizeLimit);
  if (reader.Fault() != FileReadFault::None) return ProfileLoad::CannotRead;
  std::string headerBytes;
  if (!reader.ReadUpTo(sizeof(ProfileHeaderBytes), headerBytes)) return ProfileLoad::CannotRead;
  if (headerBytes.size() < sizeof(ProfileHeaderBytes)) return ProfileLoad::TooShort;
  ProfileHeaderBytes header{};
  std::memcpy(header.data(), headerBytes.data(), header.size());
  const ProfileHeader decoded = DecodeProfileHeader(header);
  if (decoded.macroCount > kMaxMacros) return ProfileLoad::TooManyMacros;
  // Nothing past the string area the header states is read, and never more
  // than the file holds, whatever the header claims.
  const std::uintmax_t stated = TotalSize(decoded.macroCount, decoded.textBytes);
  // The header bytes stay at the front and the second read appends to them, so ParseProfile sees
  // the file from offset 0. A stated total of 32832 leaves 32800 bytes to read.
  std::string bytes = std::move(headerBytes);
  try {
    if (!reader.ReadUpTo(stated > bytes.size() ? stated - bytes.size() : 0, bytes)) return ProfileLoad::CannotRead;
  } catch (const std::bad_alloc&) {
    return ProfileLoad::OutOfMemory;
  }
  return ParseProfile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), image);
}

ProfileCheck ValidateProfileFile(const std::filesystem::path& path) {
  RegularFileReader reader(path, kProfileFileSizeLimit);
  switch (reader.Fault()) {
    case FileReadFault::None: break;
    case FileReadFault::NotFound: return ProfileCheck::NotFound;
    case FileReadFault::NotARegularFile:
    case FileReadFault::PermissionDenied: return ProfileCheck::CannotOpen;
    case FileReadFault::TooLarge: return ProfileCheck::TooLarge;
    case FileReadFault::ReadError: return ProfileCheck::CannotRead;
  }
  if (reader.Size() < kMainBlockSize) return ProfileCheck::TooSmall;
  std::string headerBytes;
  if (!reader.ReadUpTo(sizeof(ProfileHeaderBytes), headerBytes) || headerBytes.size() < sizeof(ProfileHeaderBytes))
    return ProfileCheck::CannotRead;
  ProfileHeaderBytes header{};
  std::memcpy(header.data(), headerBytes.data(), header.size());
  const ProfileHeader decoded = DecodeProfileHeader(header);
  // The fields are judged before the checksum, so a file of another kind is reported by its
  // missing mark and BadChecksum is left for headers that otherwise fit.
  if (const ProfileCheck fault = ProfileHeaderFault(decoded); fault != ProfileCheck::Valid) return fault;
  if (decoded.checksum != ProfileHeaderChecksum(header)) return ProfileCheck::BadChecksum;
  return ProfileCheck::Valid;
}

bool WriteFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return ReplaceFileContents(path, view) == ReplaceOutcome::Written;
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path,
                                                       std::uintmax_t maxBytes) {
  RegularFileReader reader(path, kProfileFileSizeLimit);
  std::string bytes;
  if (!reader.ReadUpTo(maxBytes, bytes)) return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace tolvaren
