/*
 * Turns a HID report descriptor into collections of bit-addressed fields, and uses those fields to
 * decode input reports. The parser walks the items in order: global values stay in force, local
 * ones last until the next main item, and each input, output or feature item takes the next bits
 * of its report. MakeInputDataList then lays out button items first and value items after them,
 * and UnpackInputReport fills that list from a report. The unpacking pairs value items with fields
 * by position, so it needs the list made from the same collection, in its original order.
 */
#include "device/report_descriptor.h"

#include "device/hid_backend.h"

#include <algorithm>
#include <map>
#include <utility>

namespace tolvaren {

// The index is the slot for a variable field, and the reported value less the logical minimum for
// an array; 0 means no usage. With the range 0xE0 to 0xE7, index 3 gives 0xE3 and index 8 gives 0.
// The sum is taken in 64 bits so that it cannot wrap back into the range.
std::uint32_t ReportField::UsageAt(std::uint32_t i) const {
  if (hasUsageRange) {
    const std::uint64_t u = std::uint64_t{usageMin} + i;
    return u <= usageMax ? static_cast<std::uint32_t>(u) : 0;
  }
  if (usages.empty()) return 0;
  // Variables repeat the last usage for the remaining slots; arrays have none.
  if (i < usages.size()) return usages[i];
  return isArray ? 0 : usages.back();
}

// Listed usages may come in any order, so both bounds are searched for. Together they decide which
// usages a button item accepts when a report is unpacked.
std::uint32_t ReportField::LowestUsage() const {
  if (hasUsageRange) return usageMin;
  return usages.empty() ? 0 : *std::min_element(usages.begin(), usages.end());
}

std::uint32_t ReportField::HighestUsage() const {
  if (hasUsageRange) return usageMax;
  return usages.empty() ? 0 : *std::max_element(usages.begin(), usages.end());
}

bool HidCollection::HasInputReportId(std::uint8_t id) const {
  return std::any_of(fields.begin(), fields.end(), [id](const ReportField& f) {
    return f.kind == ReportKind::Input && f.reportId == id;
  });
}

HidInterfaceInfo DescribeInterface(std::string path, std::uint16_t vendorId, std::uint16_t productId,
                                   const HidCollection& collection) {
  HidInterfaceInfo info;
  info.path = std::move(path);
  info.vendorId = vendorId;
  info.productId = productId;
  info.usagePage = collection.usagePage;
  info.usage = collection.usage;
  info.inputReportLength = collection.inputReportLength;
  info.outputReportLength = collection.outputReportLength;
  info.featureReportLength = collection.featureReportLength;
  return info;
}

namespace {

struct GlobalState {
  std::uint16_t usagePage = 0;
  std::int32_t logicalMin = 0;
  std::int32_t logicalMax = 0;
  std::uint32_t logicalMaxRaw = 0;  // the maximum's bytes read unsigned
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint8_t reportId = 0;
};

// Usages and their extended flags are pushed together and share an index. The range counts only
// when both its ends were given.
struct LocalState {
  std::vector<std::uint32_t> usages;  // full 32-bit (page << 16 | usage) when extended
  std::vector<bool> extended;
  std::uint32_t usageMin = 0, usageMax = 0;
  bool hasMin = false, hasMax = false;
  bool minExtended = false;
};

std::uint32_t UnsignedData(std::span<const std::uint8_t> d) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < d.size(); ++i) v |= std::uint32_t{d[i]} << (8 * i);
  return v;
}

// The item's width decides the sign: the single byte FF is -1, while the two bytes FF 00 are 255.
// An item without data is 0.
std::int32_t SignedData(std::span<const std::uint8_t> d) {
  const std::uint32_t v = UnsignedData(d);
  switch (d.size()) {
    case 1: return static_cast<std::int8_t>(v);
    case 2: return static_cast<std::int16_t>(v);
    case 4: return static_cast<std::int32_t>(v);
    default: return 0;
  }
}

// The usage list of a button item holds as many usages as all the button
// fields of its page can report at once.
std::map<std::uint16_t, std::uint64_t> UsageSlotsPerPage(const HidCollection& collection) {
  std::map<std::uint16_t, std::uint64_t> perPage;
  for (const ReportField& f : collection.fields)
    if (f.kind == ReportKind::Input && f.IsButton()) perPage[f.usagePage] += f.reportCount;
  return perPage;
}

std::uint64_t InputDataEntries(const HidCollection& collection) {
  const auto perPage = UsageSlotsPerPage(collection);
  std::uint64_t entries = 0;
  for (const ReportField& f : collection.fields) {
    if (f.kind != ReportKind::Input || f.isConstant) continue;
    // Each button item carries a usage list as long as its whole page needs, so the total grows
    // with the square of the fields. Two button fields of 8 and 6 slots on one page cost 2 x (1 +
    // 14) = 30 entries. The page lookup cannot fail, because this same field was counted into the
    // map.
    entries += f.IsButton() ? 1 + perPage.at(f.usagePage) : f.reportCount;
  }
  return entries;
}

}  // namespace

std::optional<ReportDescriptor> ParseReportDescriptor(std::span<const std::uint8_t> bytes) {
  ReportDescriptor out;
  GlobalState global;
  std::vector<GlobalState> stack;
  LocalState local;
  int depth = 0;
  // Bits used so far per (kind, report id): report ids are shared by all collections.
  std::map<std::pair<ReportKind, std::uint8_t>, std::uint64_t> bitsUsed;
  std::map<std::pair<ReportKind, std::uint8_t>, std::size_t> owner;  // collection of a report

  if (bytes.size() > hid_limits::kMaxDescriptorSize) return std::nullopt;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::uint8_t prefix = bytes[pos];
    if (prefix == 0xFE) {  // long item: size, tag, data
      if (pos + 2 >= bytes.size()) return std::nullopt;
      // The three header bytes and the data are skipped together: a data size of 2 moves on by 5.
      // A long item leaves the global and local state untouched.
      pos += 3u + bytes[pos + 1];
      if (pos > bytes.size()) return std::nullopt;
      continue;
    }
    // The prefix packs size, type and tag, and size code 3 stands for four bytes. Prefix 0x75 has
    // one data byte, type 1 (global) and tag 7, the report size.
    const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (pos + 1 + size > bytes.size()) return std::nullopt;
    const auto data = bytes.subspan(pos + 1, size);
    pos += 1 + size;
    const unsigned type = (prefix >> 2) & 3;
    const unsigned tag = prefix >> 4;
    const std::uint32_t u = UnsignedData(data);

    if (type == 1) {  // global
      switch (tag) {
        case 0x0: global.usagePage = static_cast<std::uint16_t>(u); break;
        case 0x1: global.logicalMin = SignedData(data); break;
        case 0x2:
          global.logicalMax = SignedData(data);
          global.logicalMaxRaw = u;
          break;
        case 0x7:
          // Bounding the size here and the count below keeps their product small enough for the
          // 64-bit running totals.
          if (u > hid_limits::kMaxReportSize) return std::nullopt;
          global.reportSize = u;
          break;
        case 0x8:
          global.reportId = static_cast<std::uint8_t>(u);
          out.usesReportIds = true;
          break;
        case 0x9:
          if (u > hid_limits::kMaxUsages) return std::nullopt;
          global.reportCount = u;
          break;
        // Push saves every global value, report id included, and pop brings them all back. A pop
        // without a push rejects the descriptor.
        case 0xA: stack.push_back(global); break;
        case 0xB:
          if (stack.empty()) return std::nullopt;
          global = stack.back();
          stack.pop_back();
          break;
        default: break;  // physical range, units: not needed
      }
      continue;
    }
    if (type == 2) {  // local
      switch (tag) {
        case 0x0:
          if (local.usages.size() >= hid_limits::kMaxUsages) return std::nullopt;
          local.usages.push_back(u);
          local.extended.push_back(size == 4);
          break;
        case 0x1:
          local.usageMin = u;
          local.hasMin = true;
          local.minExtended = size == 4;
          break;
        case 0x2:
          local.usageMax = u;
          local.hasMax = true;
          break;
        default: break;
      }
      continue;
    }
    if (type != 0) continue;  // reserved

    // main item
    const auto usagePageOf = [&](std::uint32_t usage, bool extended) {
      // A four-byte usage carries its own page in the upper half: 0x000C0001 is usage 1 on page
      // 0x0C. A shorter one takes the page in force at the main item, even if the page was set
      // after the usage.
      return extended ? static_cast<std::uint16_t>(usage >> 16) : global.usagePage;
    };
    switch (tag) {
      case 0xA: {  // collection
        // Only an outermost collection makes a new entry. Nested ones just raise the depth, and
        // their fields join the entry that is open.
        if (depth == 0) {
          HidCollection c;
          if (!local.usages.empty()) {
            c.usagePage = usagePageOf(local.usages.front(), local.extended.front());
            c.usage = static_cast<std::uint16_t>(local.usages.front() & 0xFFFF);
          } else {
            c.usagePage = global.usagePage;
          }
          out.collections.push_back(std::move(c));
        }
        ++depth;
        break;
      }
      case 0xC:  // end collection
        if (depth == 0) return std::nullopt;
        --depth;
        break;
      case 0x8:
      case 0x9:
      case 0xB: {
        const ReportKind kind = tag == 0x8 ? ReportKind::Input
                                : tag == 0x9 ? ReportKind::Output
                                             : ReportKind::Feature;
        ReportField f;
        f.kind = kind;
        f.reportId = global.reportId;
        // Bit 0 marks a constant and bit 1 a variable: 0x02 is a variable data field, 0x00 an
        // array, 0x03 constant padding.
        f.isConstant = (u & 1) != 0;
        f.isArray = (u & 2) == 0;
        f.reportSize = global.reportSize;
        f.reportCount = global.reportCount;
        f.logicalMin = global.logicalMin;
        f.logicalMax = global.logicalMax;
        // A maximum written in too few bytes reads negative; with a
        // non-negative minimum it was meant unsigned.
        if (f.logicalMax < f.logicalMin && f.logicalMin >= 0) {
          // The single byte FF was read as -1; with a minimum of 0 it becomes 255. The cap keeps a
          // full four-byte maximum within the signed field.
          f.logicalMax = static_cast<std::int32_t>(std::min<std::uint32_t>(global.logicalMaxRaw, 0x7FFFFFFF));
        }
        f.usagePage = global.usagePage;
        // A complete range takes precedence over single usages. A field has one page for all its
        // usages, taken from the minimum or from the first usage listed.
        if (local.hasMin && local.hasMax) {
          f.hasUsageRange = true;
          if (local.minExtended) f.usagePage = static_cast<std::uint16_t>(local.usageMin >> 16);
          f.usageMin = local.usageMin & 0xFFFF;
          f.usageMax = local.usageMax & 0xFFFF;
        } else if (!local.usages.empty()) {
          f.usagePage = usagePageOf(local.usages.front(), local.extended.front());
          for (std::uint32_t us : local.usages) f.usages.push_back(us & 0xFFFF);
        }
        // Fields of one report follow each other without gaps, and constant ones take up their
        // bits too. Eight 1-bit slots, 8 bits of padding and six 8-bit slots start at offsets 0, 8
        // and 16. The offset counts from the first data bit, after the id byte.
        auto& used = bitsUsed[{kind, f.reportId}];
        f.bitOffset = static_cast<std::uint32_t>(used);
        used += std::uint64_t{f.reportSize} * f.reportCount;
        if ((used + 7) / 8 + 1 > hid_limits::kMaxReportBytes) return std::nullopt;
        // A field outside any collection is not kept, but its bits have been counted, so the later
        // fields of that report still sit at the right offset.
        if (!out.collections.empty() && depth > 0) {
          owner[{kind, f.reportId}] = out.collections.size() - 1;
          out.collections.back().fields.push_back(std::move(f));
        }
        break;
      }
      default: break;
    }
    // Every main item uses up the local state, collections included; without this, a collection's
    // usage would leak into its first field. Global and local items have already continued the
    // loop above.
    local = LocalState{};
  }
  // A collection left open means the descriptor was cut short, so nothing of it is returned.
  if (depth != 0) return std::nullopt;
  for (const HidCollection& c : out.collections)
    if (InputDataEntries(c) > hid_limits::kMaxInputDataEntries) return std::nullopt;

  // Report lengths per collection: the longest of its reports, id byte included.
  for (const auto& [key, bits] : bitsUsed) {
    const auto it = owner.find(key);
    if (it == owner.end()) continue;
    HidCollection& c = out.collections[it->second];
    // Bits round up to whole bytes before the id byte is added: 504 bits give 63 + 1 = 64, and 505
    // bits give 65. The id byte is counted even when the descriptor uses no report ids.
    const auto length = static_cast<std::uint16_t>((bits + 7) / 8 + 1);  // at most kMaxReportBytes
    std::uint16_t& target = key.first == ReportKind::Input    ? c.inputReportLength
                            : key.first == ReportKind::Output ? c.outputReportLength
                                                              : c.featureReportLength;
    target = std::max(target, length);
  }
  return out;
}

namespace {

// Little-endian bit field of the report's data; nothing when it lies past the end.
std::optional<std::uint32_t> ExtractBits(std::span<const std::uint8_t> report, std::uint64_t bitPos,
                                         std::uint32_t bits) {
  // A wider field yields its lowest 32 bits, and only those have to lie within the report.
  // Positions count from the id byte: in a 3-byte report, 16 bits at position 8 just fit, and at
  // position 9 they do not.
  bits = std::min<std::uint32_t>(bits, 32);
  if (bitPos + bits > std::uint64_t{report.size()} * 8) return std::nullopt;
  std::uint32_t v = 0;
  for (std::uint32_t i = 0; i < bits; ++i) {
    const std::uint64_t b = bitPos + i;
    if ((report[static_cast<std::size_t>(b / 8)] >> (b % 8)) & 1) v |= 1u << i;
  }
  return v;
}

// Flipping the sign bit and subtracting its weight extends the sign: for 8 bits, 0xFE becomes
// 0x7E, and 126 - 128 = -2.
std::int32_t SignExtend(std::uint32_t v, std::uint32_t bits) {
  if (bits == 0 || bits >= 32) return static_cast<std::int32_t>(v);
  const std::uint32_t sign = 1u << (bits - 1);
  return static_cast<std::int32_t>((v ^ sign)) - static_cast<std::int32_t>(sign);
}

constexpr std::uint64_t kDataStart = 8;  // data follows the report id byte

// Usages on in one button field, appended in slot order.
void UsagesOn(const ReportField& f, std::span<const std::uint8_t> report,
              std::vector<std::uint32_t>& out) {
  for (std::uint32_t slot = 0; slot < f.reportCount; ++slot) {
    const auto raw = ExtractBits(report, kDataStart + f.bitOffset + std::uint64_t{slot} * f.reportSize,
                                 f.reportSize);
    // Slots lie at rising positions, so once one is past the end the rest are too. Usages found
    // before that still count, so a short report gives a partial list and no error.
    if (!raw) return;
    // In an array the value chooses the usage: with a minimum of 1 and usages from 0xE0, the value
    // 3 gives index 2 and so 0xE2. A value of 0 lies below that minimum and reports nothing.
    if (f.isArray) {
      const std::int32_t v = f.logicalMin < 0 ? SignExtend(*raw, f.reportSize)
                                              : static_cast<std::int32_t>(*raw);
      if (v < f.logicalMin || v > f.logicalMax) continue;  // null value
      // In 64 bits: with a minimum of -2^31 the difference does not fit.
      const std::uint32_t usage = f.UsageAt(static_cast<std::uint32_t>(std::int64_t{v} - f.logicalMin));
      if (usage != 0) out.push_back(usage);
    } else if (*raw != 0) {
      // In a variable field the slot's position chooses the usage, and a nonzero value means that
      // it is on.
      const std::uint32_t usage = f.UsageAt(slot);
      if (usage != 0) out.push_back(usage);
    }
  }
}

}  // namespace

std::vector<HidDataItem> MakeInputDataList(const HidCollection& collection) {
  std::vector<HidDataItem> items;
  // A parsed descriptor keeps these bounded (kMaxInputDataEntries); a
  // collection built by hand that does not is given no list at all.
  if (InputDataEntries(collection) > hid_limits::kMaxInputDataEntries) return items;
  const auto maxPerPage = UsageSlotsPerPage(collection);

  for (const ReportField& f : collection.fields) {
    if (f.kind != ReportKind::Input || !f.IsButton()) continue;
    HidDataItem item;
    item.isButton = true;
    item.usagePage = f.usagePage;
    item.reportId = f.reportId;
    item.usageMin = f.LowestUsage();
    item.usageMax = f.HighestUsage();
    item.maxUsageCount = static_cast<std::uint32_t>(maxPerPage.at(f.usagePage));
    // Sized once for all button fields of the page, whatever their report id, so that unpacking
    // only overwrites entries and never grows the list.
    item.usages.assign(item.maxUsageCount, 0);
    items.push_back(std::move(item));
  }
  for (const ReportField& f : collection.fields) {
    // UnpackInputReport repeats this filter and slot order to find the field behind each value
    // item. A change here must be made there as well, or values land in the wrong items.
    if (f.kind != ReportKind::Input || f.isConstant || f.IsButton()) continue;
    for (std::uint32_t slot = 0; slot < f.reportCount; ++slot) {
      HidDataItem item;
      item.usagePage = f.usagePage;
      item.reportId = f.reportId;
      item.usage = static_cast<std::uint16_t>(f.UsageAt(slot));
      items.push_back(std::move(item));
    }
  }
  return items;
}

// Only items of the report's own id are updated; the others keep what earlier reports left in
// them. On false, items handled before the failing one have already changed.
bool UnpackInputReport(const HidCollection& collection, std::vector<HidDataItem>& items,
                       std::span<const std::uint8_t> report) {
  if (report.empty()) return true;
  // The first byte is taken as the id even when the device uses no report ids. Items then carry id
  // 0, so such a report needs a leading 0 to match.
  const std::uint8_t id = report[0];

  // Value fields in list order, matching the value items made above.
  std::vector<std::pair<const ReportField*, std::uint32_t>> valueSlots;
  for (const ReportField& f : collection.fields) {
    if (f.kind != ReportKind::Input || f.isConstant || f.IsButton()) continue;
    for (std::uint32_t slot = 0; slot < f.reportCount; ++slot) valueSlots.emplace_back(&f, slot);
  }

  std::size_t valueIndex = 0;
  for (HidDataItem& item : items) {
    // Counted before the id check, because the slot list covers the value fields of every report.
    // Skipped items must still move the index on; it is one-based once a value item is reached.
    if (!item.isButton) ++valueIndex;
    if (item.reportId != id) continue;
    if (item.isButton) {
      // Usages from all button fields of this page and report are gathered first, then each item
      // keeps those within its own bounds. An item for 0xE0 to 0xE7 passes over a 0x04 that came
      // from a neighbouring field.
      std::vector<std::uint32_t> on;
      for (const ReportField& f : collection.fields)
        if (f.kind == ReportKind::Input && f.IsButton() && f.reportId == id &&
            f.usagePage == item.usagePage)
          UsagesOn(f, report, on);
      std::size_t n = 0;
      for (std::uint32_t usage : on) {
        if (n == item.usages.size()) break;
        if (usage >= item.usageMin && usage <= item.usageMax)
          item.usages[n++] = static_cast<std::uint16_t>(usage);
      }
      // Clearing the tail removes usages left from the previous report, so a released button
      // disappears and the first 0 ends the list.
      std::fill(item.usages.begin() + static_cast<std::ptrdiff_t>(n), item.usages.end(), 0);
      item.ok = true;
    } else {
      // Reached when the list holds more value items than the collection has value slots, as with
      // a list made from another collection.
      if (valueIndex == 0 || valueIndex > valueSlots.size()) return false;
      const auto& [f, slot] = valueSlots[valueIndex - 1];
      const auto raw =
          ExtractBits(report, kDataStart + f->bitOffset + std::uint64_t{slot} * f->reportSize, f->reportSize);
      if (!raw) {
        item.ok = false;
        return false;
      }
      // The raw bits are kept beside the signed reading: an 8-bit 0xFE with a negative minimum is
      // stored as 254 here and as -2 in the scaled value.
      item.value = *raw;
      item.scaledValue = f->logicalMin < 0 ? SignExtend(*raw, f->reportSize)
                                           : static_cast<std::int32_t>(*raw);
      item.ok = true;
    }
    item.isSet = true;
  }
  return true;
}

}  // namespace tolvaren
