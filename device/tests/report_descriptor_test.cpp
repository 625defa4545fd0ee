// The descriptor parser on descriptors as real devices ship them.
#include "device/report_descriptor.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvaren {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Consumer control with one 16-bit usage selector, report id 3.
const Bytes kConsumer = {
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0x19, 0x00, 0x2A, 0x3C, 0x02,
    0x15, 0x00, 0x26, 0x3C, 0x02, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0,
};

// The boot keyboard: modifier bits, a reserved byte, LED output, six key slots.
const Bytes kBootKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0,
};

// Vendor page 0xFF1C usage 0x92, report id 4, 63 data bytes each way.
const Bytes kVendor = {
    0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0x85, 0x04, 0x15, 0x00, 0x26, 0xFF, 0x00,
    0x75, 0x08, 0x95, 0x3F, 0x09, 0x01, 0x81, 0x02, 0x09, 0x02, 0x91, 0x02, 0xC0,
};

// One node with three top-level collections: a mouse (report id 1: five
// buttons, padding, signed X/Y/wheel), system control (report id 2, 2-bit
// array) and consumer control (report id 3).
const Bytes kComposite = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x01, 0xA1, 0x00,  // mouse, pointer
    0x05, 0x09, 0x19, 0x01, 0x29, 0x05, 0x15, 0x00, 0x25, 0x01, 0x95, 0x05, 0x75, 0x01, 0x81, 0x02,
    0x95, 0x01, 0x75, 0x03, 0x81, 0x01,                                      // padding
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7F,  // X, Y, wheel
    0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xC0, 0xC0,
    0x05, 0x01, 0x09, 0x80, 0xA1, 0x01, 0x85, 0x02, 0x19, 0x81, 0x29, 0x83,  // system control
    0x15, 0x01, 0x25, 0x03, 0x75, 0x02, 0x95, 0x01, 0x81, 0x00, 0x75, 0x06, 0x81, 0x01, 0xC0,
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0x19, 0x00, 0x2A, 0x3C, 0x02,  // consumer
    0x15, 0x00, 0x26, 0x3C, 0x02, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0,
};

struct CollectionCase {
  const char* name;
  const Bytes* descriptor;
  std::size_t index;
  std::uint16_t usagePage, usage, inputLength, outputLength;
};

void PrintTo(const CollectionCase& c, std::ostream* os) { *os << c.name; }

class CollectionTest : public ::testing::TestWithParam<CollectionCase> {};

TEST_P(CollectionTest, IdentityAndReportLengths) {
  const CollectionCase& c = GetParam();
  const auto parsed = ParseReportDescriptor(*c.descriptor);
  ASSERT_TRUE(parsed);
  ASSERT_GT(parsed->collections.size(), c.index);
  const HidCollection& col = parsed->collections[c.index];
  EXPECT_EQ(col.usagePage, c.usagePage);
  EXPECT_EQ(col.usage, c.usage);
  EXPECT_EQ(col.inputReportLength, c.inputLength);
  EXPECT_EQ(col.outputReportLength, c.outputLength);
}

INSTANTIATE_TEST_SUITE_P(
    RealDescriptors, CollectionTest,
    ::testing::Values(CollectionCase{"consumer", &kConsumer, 0, 0x000C, 0x0001, 3, 0},
                      CollectionCase{"boot_keyboard", &kBootKeyboard, 0, 0x0001, 0x0006, 9, 2},
                      CollectionCase{"vendor", &kVendor, 0, 0xFF1C, 0x0092, 64, 64},
                      CollectionCase{"mouse", &kComposite, 0, 0x0001, 0x0002, 5, 0},
                      CollectionCase{"system", &kComposite, 1, 0x0001, 0x0080, 2, 0},
                      CollectionCase{"consumer_of_three", &kComposite, 2, 0x000C, 0x0001, 3, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ReportDescriptor, CountsTopLevelCollectionsOnly) {
  const auto parsed = ParseReportDescriptor(kComposite);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->collections.size(), 3u);  // the mouse's pointer collection is nested
  EXPECT_TRUE(parsed->usesReportIds);
  EXPECT_FALSE(ParseReportDescriptor(kBootKeyboard)->usesReportIds);
}

TEST(ReportDescriptor, RefusesMalformedDescriptors) {
  Bytes truncated(kVendor.begin(), kVendor.begin() + 12);  // ends inside Logical Maximum's data
  EXPECT_FALSE(ParseReportDescriptor(truncated));
  Bytes unbalanced = kVendor;
  unbalanced.push_back(0xC0);
  EXPECT_FALSE(ParseReportDescriptor(unbalanced));
  Bytes open(kVendor.begin(), kVendor.end() - 1);
  EXPECT_FALSE(ParseReportDescriptor(open));
}

// Descriptors beyond what any device sends; each must be refused (that
// interface is then skipped), not expanded.
struct HostileCase {
  const char* name;
  Bytes descriptor;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileDescriptorTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileDescriptorTest, IsRefused) { EXPECT_FALSE(ParseReportDescriptor(GetParam().descriptor)); }

// A keyboard collection around one input item, with the given global items before it.
Bytes KeyboardWith(const Bytes& items, std::uint8_t main = 0x00) {
  Bytes d = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x15, 0x00, 0x25, 0x65};
  for (std::uint8_t b : items) d.push_back(b);
  for (std::uint8_t b : {std::uint8_t{0x81}, main, std::uint8_t{0xC0}}) d.push_back(b);
  return d;
}

INSTANTIATE_TEST_SUITE_P(
    ReportDescriptor, HostileDescriptorTest,
    ::testing::Values(
        // Report Count 2^30 of an array: gigabytes of usage slots, and a
        // report length that wraps.
        HostileCase{"count_2_30", KeyboardWith({0x75, 0x08, 0x97, 0x00, 0x00, 0x00, 0x40})},
        HostileCase{"count_above_12288", KeyboardWith({0x75, 0x08, 0x96, 0x01, 0x30})},
        HostileCase{"size_above_256_bits", KeyboardWith({0x75, 0x01, 0x76, 0x01, 0x01, 0x95, 0x01})},
        // 256 bits x 600 = 19200 bytes in one report.
        HostileCase{"report_above_16384_bytes", KeyboardWith({0x76, 0x00, 0x01, 0x96, 0x58, 0x02}, 0x02)},
        HostileCase{"longer_than_4096_bytes", [] {
                      Bytes d = kVendor;
                      d.insert(d.end() - 1, 4096, 0x34);  // Physical Minimum without data: harmless
                      return d;
                    }()}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ReportDescriptor, TheFieldsOfAWholeKeyboardStayWithinTheLimits) {
  // Six key slots and a 232-key bitmap on one page.
  Bytes nkro = KeyboardWith({0x75, 0x08, 0x95, 0x06});
  const Bytes bitmap = {0x19, 0x00, 0x29, 0xE7, 0x25, 0x01, 0x75, 0x01, 0x95, 0xE8, 0x81, 0x02};
  nkro.insert(nkro.end() - 1, bitmap.begin(), bitmap.end());
  const auto parsed = ParseReportDescriptor(nkro);
  ASSERT_TRUE(parsed);
  const auto items = MakeInputDataList(parsed->collections.at(0));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].maxUsageCount, 6u + 232u);
  EXPECT_EQ(parsed->collections[0].inputReportLength, 1 + 6 + 29);
}

class UnpackTest : public ::testing::Test {
 protected:
  HidCollection Collection(const Bytes& d, std::size_t i = 0) {
    const auto parsed = ParseReportDescriptor(d);
    EXPECT_TRUE(parsed);
    return parsed->collections.at(i);
  }
};

TEST_F(UnpackTest, ConsumerSixteenBitArrayGivesTheUsage) {
  const HidCollection c = Collection(kConsumer);
  auto items = MakeInputDataList(c);
  ASSERT_EQ(items.size(), 1u);
  ASSERT_TRUE(items[0].isButton);
  EXPECT_EQ(items[0].usagePage, 0x0C);
  EXPECT_EQ(items[0].maxUsageCount, 1u);

  const std::uint8_t volumeUp[] = {0x03, 0xE9, 0x00};
  ASSERT_TRUE(UnpackInputReport(c, items, volumeUp));
  EXPECT_TRUE(items[0].isSet);
  EXPECT_EQ(items[0].FirstUsage(), 0xE9);

  const std::uint8_t released[] = {0x03, 0x00, 0x00};
  ASSERT_TRUE(UnpackInputReport(c, items, released));
  EXPECT_EQ(items[0].FirstUsage(), 0);  // no usage on
}

TEST_F(UnpackTest, ReportOfAnotherIdChangesNothing) {
  const HidCollection c = Collection(kConsumer);
  auto items = MakeInputDataList(c);
  const std::uint8_t other[] = {0x04, 0xE9, 0x00};
  EXPECT_TRUE(UnpackInputReport(c, items, other));
  EXPECT_FALSE(items[0].isSet);
  EXPECT_EQ(items[0].FirstUsage(), 0);
}

TEST_F(UnpackTest, BootKeyboardFieldsSharingAPageKeepTheirOwnRanges) {
  const HidCollection c = Collection(kBootKeyboard);
  auto items = MakeInputDataList(c);
  ASSERT_EQ(items.size(), 2u);  // modifier bits and key slots; padding is no item
  // Left Shift and Right Alt held, keys A and Z down.
  const std::uint8_t report[] = {0x00, 0x42, 0x00, 0x04, 0x1D, 0, 0, 0, 0};
  ASSERT_TRUE(UnpackInputReport(c, items, report));
  EXPECT_EQ(items[0].usageMin, 0xE0u);
  EXPECT_EQ(items[0].usages[0], 0xE1);
  EXPECT_EQ(items[0].usages[1], 0xE6);
  EXPECT_EQ(items[0].usages[2], 0);
  EXPECT_EQ(items[1].usages[0], 0x04);
  EXPECT_EQ(items[1].usages[1], 0x1D);
  EXPECT_EQ(items[1].usages[2], 0);
}

TEST_F(UnpackTest, SignedValuesAndButtonsOfTheMouse) {
  const HidCollection c = Collection(kComposite, 0);
  auto items = MakeInputDataList(c);
  ASSERT_EQ(items.size(), 4u);  // buttons, X, Y, wheel
  const std::uint8_t report[] = {0x01, 0x05, 0xFF, 0x02, 0x81};
  ASSERT_TRUE(UnpackInputReport(c, items, report));
  EXPECT_EQ(items[0].usages[0], 1);
  EXPECT_EQ(items[0].usages[1], 3);
  EXPECT_EQ(items[1].usage, 0x30);
  EXPECT_EQ(items[1].value, 0xFFu);
  EXPECT_EQ(items[1].scaledValue, -1);
  EXPECT_EQ(items[2].scaledValue, 2);
  EXPECT_EQ(items[3].usage, 0x38);
  EXPECT_EQ(items[3].scaledValue, -127);
}

TEST_F(UnpackTest, ValueBeyondAShortReportFails) {
  const HidCollection c = Collection(kComposite, 0);
  auto items = MakeInputDataList(c);
  const std::uint8_t shortReport[] = {0x01, 0x01, 0x05};
  EXPECT_FALSE(UnpackInputReport(c, items, shortReport));
  EXPECT_TRUE(items[0].isSet);  // items before the failure keep what they got
  EXPECT_EQ(items[0].usages[0], 1);
}

TEST_F(UnpackTest, SystemControlArrayWithMinimumOneMapsIndices) {
  const HidCollection c = Collection(kComposite, 1);
  auto items = MakeInputDataList(c);
  ASSERT_EQ(items.size(), 1u);
  const std::uint8_t sleep[] = {0x02, 0x02};  // index 2 -> second usage, 0x82 (Sleep)
  ASSERT_TRUE(UnpackInputReport(c, items, sleep));
  EXPECT_EQ(items[0].FirstUsage(), 0x82);
  const std::uint8_t none[] = {0x02, 0x00};  // below the logical minimum: null
  ASSERT_TRUE(UnpackInputReport(c, items, none));
  EXPECT_EQ(items[0].FirstUsage(), 0);
}

TEST_F(UnpackTest, ArrayWithTheLowestLogicalMinimumMapsIndicesWithoutOverflow) {
  // Keyboard page, usages 0..10; 32-bit slot, Logical Minimum -2^31, Maximum 2^31-1.
  const Bytes d = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0x00, 0x29, 0x0A,
                   0x17, 0x00, 0x00, 0x00, 0x80, 0x27, 0xFF, 0xFF, 0xFF, 0x7F,
                   0x75, 0x20, 0x95, 0x02, 0x81, 0x00, 0xC0};
  const HidCollection c = Collection(d);
  auto items = MakeInputDataList(c);
  ASSERT_EQ(items.size(), 1u);
  // Slot 1: -2^31 + 3 is index 3; slot 2: 5 is index 2^31 + 5, past every usage.
  const std::uint8_t report[] = {0x00, 0x03, 0x00, 0x00, 0x80, 0x05, 0x00, 0x00, 0x00};
  ASSERT_TRUE(UnpackInputReport(c, items, report));
  EXPECT_EQ(items[0].usages[0], 3);
  EXPECT_EQ(items[0].usages[1], 0);
}

}  // namespace
}  // namespace tolvaren
