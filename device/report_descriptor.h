#pragma once
// A small parser for HID report descriptors: the top-level collections with
// their usage page, usage, report lengths and fields, and the unpacking of an
// input report into the usages and values it carries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tolvaren {

enum class ReportKind : std::uint8_t { Input, Output, Feature };

struct ReportField {
  ReportKind kind = ReportKind::Input;
  std::uint8_t reportId = 0;
  std::uint16_t usagePage = 0;
  bool isArray = false;     // the field holds usage indices, not one bit/value per usage
  bool isConstant = false;  // padding
  std::uint32_t bitOffset = 0;  // from the first bit after the report id byte
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::int32_t logicalMin = 0;
  std::int32_t logicalMax = 0;
  std::vector<std::uint32_t> usages;  // explicit usages, in order
  std::uint32_t usageMin = 0;
  std::uint32_t usageMax = 0;
  bool hasUsageRange = false;

  // Arrays and 1-bit variables report usages that are on; the rest are values.
  bool IsButton() const { return !isConstant && (isArray || reportSize == 1); }
  // The usage of slot (variable) or index (array) i; 0 when there is none.
  std::uint32_t UsageAt(std::uint32_t i) const;
  std::uint32_t LowestUsage() const;
  std::uint32_t HighestUsage() const;
};

struct HidCollection {
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  // Report lengths in bytes, the report id byte included (as on the wire).
  std::uint16_t inputReportLength = 0;
  std::uint16_t outputReportLength = 0;
  std::uint16_t featureReportLength = 0;
  std::vector<ReportField> fields;

  bool HasInputReportId(std::uint8_t id) const;
};

// The listing of one collection as an interface at the given path.
struct HidInterfaceInfo;
HidInterfaceInfo DescribeInterface(std::string path, std::uint16_t vendorId, std::uint16_t productId,
                                   const HidCollection& collection);

struct ReportDescriptor {
  std::vector<HidCollection> collections;
  bool usesReportIds = false;
};

// Limits a descriptor must keep, as the Linux HID core sets them: anything
// beyond is no real device, and expanding it would cost unbounded memory.
namespace hid_limits {
inline constexpr std::size_t kMaxDescriptorSize = 4096;
inline constexpr std::uint32_t kMaxReportSize = 256;   // bits of one report slot
inline constexpr std::uint32_t kMaxUsages = 12288;     // report count, usages of one item
inline constexpr std::uint64_t kMaxReportBytes = 16384; // one report, id byte included
// Entries of a collection's input data list (value items and button usage
// slots together).
inline constexpr std::uint64_t kMaxInputDataEntries = 65536;
}  // namespace hid_limits

// Parses a descriptor; nothing when it is malformed (truncated item,
// unbalanced collections or push/pop) or exceeds a limit above.
std::optional<ReportDescriptor> ParseReportDescriptor(std::span<const std::uint8_t> bytes);

// One entry of the input data list: one per button field, one per value usage.
struct HidDataItem {
  bool isButton = false;
  std::uint16_t usagePage = 0;
  std::uint8_t reportId = 0;
  bool ok = true;     // the last unpacking could read this item
  bool isSet = false; // filled from the last unpacked report
  // button part
  std::uint32_t usageMin = 0;
  std::uint32_t usageMax = 0;
  std::uint32_t maxUsageCount = 0;
  std::vector<std::uint16_t> usages;  // usages on, in report order, 0 after the last
  // value part
  std::uint16_t usage = 0;
  std::uint32_t value = 0;
  std::int32_t scaledValue = 0;

  std::uint16_t FirstUsage() const { return usages.empty() ? 0 : usages.front(); }
};

std::vector<HidDataItem> MakeInputDataList(const HidCollection& collection);

// Fills the items whose report id equals report[0]; report[1..] holds the
// data. False when a value lies beyond the end of the report.
bool UnpackInputReport(const HidCollection& collection, std::vector<HidDataItem>& items,
                       std::span<const std::uint8_t> report);

}  // namespace tolvaren
