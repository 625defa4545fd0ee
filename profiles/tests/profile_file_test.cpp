/*
 * Checks the profile file's layout and how saving, loading and validating treat it. Some tests
 * fill the workspace's working image, save it and read the bytes back; others alter the bytes of
 * an empty profile, write them out and see what validation or loading makes of them. The layout is
 * a 32832-byte main block, then macros of 16512 bytes, then the packed texts. The checksum in byte
 * 31 covers only the 31 bytes before it, so changing a record needs no new one. Loading is more
 * lenient than validation: it accepts a header whose checksum and total are out of date.
 */
#include "profiles/profile_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "files/tests/app_fixture.h"
#include "profiles/config_staging.h"
#include "profiles/tests/profile_test_support.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FixChecksum;
using testing::Get32;
using testing::Put16;
using testing::Put32;
using testing::ReadAll;
using testing::SetRecord;
using testing::WriteAll;


// Collects little-endian 16-bit units up to a zero unit: 61 00 62 00 00 00 gives "ab". Both bytes
// are tested together, since one zero byte is part of a plain letter. A text without its
// terminator makes at() throw at the end of the buffer, which fails the test instead of reading
// on.
std::u16string Text(const Bytes& bytes, std::size_t at) {
  std::u16string text;
  for (; bytes.at(at) | bytes.at(at + 1); at += 2) text += static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
  return text;
}

// The steps are stored from m.count on, without a check against the 2000 actions a record can
// hold, so keep the lists short.
MacroRecord Macro(std::u16string_view name, std::uint16_t id, std::initializer_list<MacroAction> steps) {
  MacroRecord m = NewMacroRecord(name, id);
  m.isNew = 0;
  for (const MacroAction& s : steps) m.actions[m.count++] = s;
  return m;
}

// GoogleTest builds a new fixture for each test, so no test sees a workspace that another one
// filled.
class ProfileFileTest : public testing::AppFixture {
 protected:
  fs::path File(std::string_view name) const { return root_ / name; }

  // Records are numbered through the pages, 512 to a page: 512 + 31 is record 31 of page 1.
  // Leaving out the text clears one set earlier. The locked image is let go on return, and the
  // tests end their own before calling this.
  void Assign(int record, KeyActionType type, std::uint32_t value = 0, std::optional<std::u16string> text = {}) {
    const LockedImage working = workspace.Working();
    working->keys[static_cast<std::size_t>(record)].SetType(type);
    working->keys[static_cast<std::size_t>(record)].value = value;
    working->texts[static_cast<std::size_t>(record)] = std::move(text);
  }

  // Empty does not mean zeroed: the key table must equal one made by ResetKeyTable, which has
  // codes of its own on page 0.
  void ExpectWorkingImageEmpty() {
    auto fresh = std::make_unique<ConfigImage>();
    ResetKeyTable(fresh->keys);
    const LockedImage working = workspace.Working();
    EXPECT_TRUE(working->keys == fresh->keys);
    EXPECT_TRUE(working->macros.empty());
    EXPECT_EQ(working->TextTotal(), 0u);
  }

  Workspace workspace;
};

TEST_F(ProfileFileTest, EmptyImageGivesTheFixedHeaderAndDeviceRecord) {
  ASSERT_TRUE(SaveImage(workspace, File("empty.fwc")));
  const Bytes bytes = ReadAll(File("empty.fwc"));
  // 32 bytes of header, 32 of device record and 2048 key records of 16 bytes: 64 + 32768 = 32832.
  ASSERT_EQ(bytes.size(), 32832u);
  // Little-endian fields: 40 80 00 00 at offset 8 is the total, 0x8040 = 32832, and 00 08 at
  // offset 12 is the record count, 2048.
  const Bytes start = {0x46, 0x44, 0x20, 0x00, 0x03, 0x00, 0x01, 0x00, 0x40, 0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00};
  EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
  EXPECT_TRUE(std::all_of(bytes.begin() + 16, bytes.begin() + 31, [](std::uint8_t b) { return b == 0; }));
  // The checksum is the low byte of the sum: the bytes above add up to 374, so byte 31 is 374 -
  // 256 = 118.
  unsigned sum = 0;
  for (int i = 0; i < 31; ++i) sum += bytes[static_cast<std::size_t>(i)];
  EXPECT_EQ(bytes[31], sum & 0xFF);
  const Bytes device = {0x4B, 0x48, 0x20, 0x00, 0x20, 0x80, 0x00, 0x00, 0x04, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
                        0x45, 0x0C, 0x04, 0x50, 0x4F, 0x1C, 0x0E, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(device.begin(), device.end(), bytes.begin() + 32));
  // The fresh key table: G-key codes on page 0 only.
  EXPECT_EQ(bytes[testing::RecordAt(265) + 2], 0x01);
  EXPECT_EQ(bytes[testing::RecordAt(265) + 3], 0x13);
  EXPECT_EQ(bytes[testing::RecordAt(512 + 265) + 3], 0x00);

  // An empty profile made directly must not differ from a saved empty workspace in a single byte.
  ASSERT_TRUE(CreateEmptyProfile(File("created.fwc")));
  EXPECT_EQ(ReadAll(File("created.fwc")), bytes);
}

TEST_F(ProfileFileTest, OneMacroAndOneTextGiveTheirSizes) {
  {
    const LockedImage working = workspace.Working();
    working->macros = {Macro(u"Combo", 1, {{120, 0x1E, 0}, {0, 0x1E, 1}})};
  }
  // The 77 is a leftover that saving must replace with the text's offset in the text area.
  Assign(40, KeyActionType::TextBlock, 77, u"0123456789");
  ASSERT_TRUE(SaveImage(workspace, File("one.fwc")));
  const Bytes bytes = ReadAll(File("one.fwc"));
  // 32832 + 16512 for the macro + 22 for the text, which is ten characters and a terminator at two
  // bytes each.
  ASSERT_EQ(bytes.size(), 49366u);
  EXPECT_EQ(Get32(bytes, 8), 49366u);
  EXPECT_EQ(bytes[14], 1);
  EXPECT_EQ(Get32(bytes, 16), 22u);
  EXPECT_EQ(Text(bytes, 32832 + 16512), u"0123456789");
  EXPECT_EQ(Get32(bytes, testing::RecordAt(40) + 4), 0u);
  const LockedImage working = workspace.Working();
  // Macros are stored exactly as they lie in memory, so a change to MacroRecord's layout changes
  // the file format.
  EXPECT_EQ(std::memcmp(bytes.data() + 32832, &(*working).macros[0], 16512), 0);
  // Saving writes the new offset back into the working image too, not just into the file.
  EXPECT_EQ(working->keys[40].value, 0u);
}

// The higher record is assigned first, to show that the record number decides the order. "abc" of
// record 5 takes bytes 0 to 7, so "fghij" of record 700 starts at 8. Record 6 has no text, so its
// value is a plain key code and must stay as it is.
TEST_F(ProfileFileTest, TextsArePackedInRecordOrder) {
  Assign(700, KeyActionType::LaunchProgram, 5, u"fghij");  // 12 bytes
  Assign(5, KeyActionType::TextBlock, 9, u"abc");          // 8 bytes
  Assign(6, KeyActionType::Key, 0x1E);
  ASSERT_TRUE(SaveImage(workspace, File("texts.fwc")));
  const Bytes bytes = ReadAll(File("texts.fwc"));
  ASSERT_EQ(bytes.size(), 32832u + 20u);
  EXPECT_EQ(Get32(bytes, testing::RecordAt(5) + 4), 0u);
  EXPECT_EQ(Get32(bytes, testing::RecordAt(700) + 4), 8u);
  EXPECT_EQ(Get32(bytes, testing::RecordAt(6) + 4), 0x1Eu);
  EXPECT_EQ(Text(bytes, 32832), u"abc");
  EXPECT_EQ(Text(bytes, 32832 + 8), u"fghij");
}

TEST_F(ProfileFileTest, SavedImageLoadsBackWhole) {
  {
    const LockedImage working = workspace.Working();
    working->macros = {Macro(u"First", 3, {{50, 0x2A, 0}, {10, 0x2A, 1}}), Macro(u"Second", 1, {})};
    working->macros[1].cycles = 7;
  }
  Assign(30, KeyActionType::Key, 29);
  Assign(512 + 31, KeyActionType::PlayMacro, 3);
  Assign(1024 + 60, KeyActionType::Media, 4);
  Assign(1536 + 2, KeyActionType::Function, 10);
  Assign(100, KeyActionType::LaunchProgram, 0, u"/usr/bin/true");
  Assign(1536 + 100, KeyActionType::TextBlock, 0, u"");
  ASSERT_TRUE(SaveImage(workspace, File("all.fwc")));
  // The copy is taken after the save because saving rewrites the offsets: the empty text of record
  // 1636 follows the 28 bytes of record 100's, so its value turns from 0 to 28. An earlier copy
  // would not match the loaded keys.
  auto saved = std::make_unique<ConfigImage>();
  {
    const LockedImage working = workspace.Working();
    *saved = *working;
  }
  // Emptied first, so that what is compared below can only come from the file.
  FreeImage(workspace);
  ASSERT_TRUE(LoadImage(workspace, File("all.fwc")));
  const LockedImage working = workspace.Working();
  EXPECT_TRUE(working->keys == saved->keys);
  ASSERT_EQ(working->macros.size(), 2u);
  EXPECT_EQ(std::memcmp(working->macros.data(), saved->macros.data(), 2 * sizeof(MacroRecord)), 0);
  EXPECT_TRUE(working->texts == saved->texts);
  // "/usr/bin/true" is 13 characters and a terminator, 28 bytes; the empty text still takes 2 for
  // its terminator.
  EXPECT_EQ(working->TextTotal(), 28u + 2u);
}

TEST_F(ProfileFileTest, FailedWriteLeavesTheOldFile) {
  Assign(30, KeyActionType::Key, 29);
  ASSERT_TRUE(SaveImage(workspace, File("keep.fwc")));
  const Bytes before = ReadAll(File("keep.fwc"));
  // Makes the new content differ from the old, so that a replaced file would be noticed.
  Assign(31, KeyActionType::Key, 42);
  {
    // The file needs 32832 bytes, so writing fails partway. The scope lifts the limit before the
    // files are looked at.
    const testing::FileSizeLimit diskFull(4096);
    EXPECT_FALSE(SaveImage(workspace, File("keep.fwc")));
  }
  EXPECT_EQ(ReadAll(File("keep.fwc")), before);
  for (const fs::directory_entry& entry : fs::directory_iterator(root_.Path()))  // no temporary file left
    EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "keep.fwc") << entry.path();

  // Saving does not create missing folders, and a folder cannot be the target of a new profile.
  EXPECT_FALSE(SaveImage(workspace, File("missing-folder") / "x.fwc"));
  EXPECT_FALSE(fs::exists(File("missing-folder")));
  EXPECT_FALSE(CreateEmptyProfile(root_.Path()));
}

// --- validation ---

struct ValidationCase {
  const char* what;
  std::function<void(Bytes&)> change;
  ProfileCheck expected;
};

// The reason each refused file is refused for; the header's faults are the
// ones the user is told about.
TEST_F(ProfileFileTest, ValidationGivesTheReasonAFileIsRefused) {
  // Keeps the total in step with the macro count, 32832 + 101 * 16512 = 1700544 for 101, so that
  // the count itself is the only fault.
  const auto setMacros = [](Bytes& b, std::uint32_t n) {
    Put16(b, 14, n);
    Put32(b, 8, 32832 + n * 16512);
    FixChecksum(b);
  };
  // Each change repairs the checksum unless the checksum is part of the case; otherwise
  // BadChecksum could hide the fault meant. Two cases also fix the order of the checks: a wrong
  // mark is reported before a wrong checksum, and a total of 100 as below the main block rather
  // than as a wrong sum. The 100-macro case shows that the stated total is not compared with the
  // file's real length.
  const ValidationCase cases[] = {
      {"empty file", [](Bytes&) {}, ProfileCheck::Valid},
      {"flag 1", [](Bytes& b) { b[30] = 1; FixChecksum(b); }, ProfileCheck::Valid},
      {"100 macros, shorter than its total", [&](Bytes& b) { setMacros(b, 100); }, ProfileCheck::Valid},
      {"macro count 101", [&](Bytes& b) { setMacros(b, 101); }, ProfileCheck::TooManyMacros},
      {"flag 2", [](Bytes& b) { b[30] = 2; FixChecksum(b); }, ProfileCheck::BadFlag},
      {"checksum", [](Bytes& b) { ++b[31]; }, ProfileCheck::BadChecksum},
      {"magic", [](Bytes& b) { b[0] = 0x47; FixChecksum(b); }, ProfileCheck::NoProfileMark},
      {"header size", [](Bytes& b) { b[2] = 0x21; FixChecksum(b); }, ProfileCheck::UnknownHeaderKind},
      {"fields 4 and 6", [](Bytes& b) { b[6] = 2; FixChecksum(b); }, ProfileCheck::UnknownHeaderKind},
      {"record count", [](Bytes& b) { b[12] = 1; FixChecksum(b); }, ProfileCheck::WrongKeyRecordCount},
      {"total not the sum", [](Bytes& b) { Put32(b, 16, 2); FixChecksum(b); }, ProfileCheck::SizesDoNotAddUp},
      {"total below the main block", [](Bytes& b) { Put32(b, 8, 100); FixChecksum(b); },
       ProfileCheck::TotalBelowMainBlock},
      {"bad magic and checksum: the first fault found", [](Bytes& b) { b[0] = 0x47; }, ProfileCheck::NoProfileMark},
      {"32831 bytes", [](Bytes& b) { b.pop_back(); }, ProfileCheck::TooSmall},
      {"32 bytes", [](Bytes& b) { b.resize(32); }, ProfileCheck::TooSmall},
  };
  for (const ValidationCase& c : cases) {
    Bytes bytes = EmptyProfileBytes();
    c.change(bytes);
    WriteAll(File("v.fwc"), bytes);
    EXPECT_EQ(ValidateProfileFile(File("v.fwc")), c.expected) << c.what;
  }
  EXPECT_EQ(ValidateProfileFile(File("absent.fwc")), ProfileCheck::NotFound);
  EXPECT_EQ(ValidateProfileFile(root_.Path()), ProfileCheck::CannotOpen);
  // Over 16 MiB (a sparse file): refused by its size before anything is read.
  WriteAll(File("huge.fwc"), EmptyProfileBytes());
  fs::resize_file(File("huge.fwc"), (std::uintmax_t{16} << 20) + 1);
  EXPECT_EQ(ValidateProfileFile(File("huge.fwc")), ProfileCheck::TooLarge);
  // Exactly 16 MiB is still accepted, and the zeros after the 32832 bytes the header accounts for
  // do no harm.
  fs::resize_file(File("huge.fwc"), std::uintmax_t{16} << 20);
  EXPECT_EQ(ValidateProfileFile(File("huge.fwc")), ProfileCheck::Valid);
  fs::remove(File("huge.fwc"));

  const ProfileCheck headerFaults[] = {ProfileCheck::NoProfileMark,       ProfileCheck::UnknownHeaderKind,
                                       ProfileCheck::TotalBelowMainBlock, ProfileCheck::WrongKeyRecordCount,
                                       ProfileCheck::TooManyMacros,       ProfileCheck::BadFlag,
                                       ProfileCheck::SizesDoNotAddUp,     ProfileCheck::BadChecksum};
  for (const ProfileCheck fault : headerFaults) EXPECT_TRUE(IsHeaderFault(fault)) << static_cast<int>(fault);
  // These are refused, or accepted, without a header fault to tell the user about.
  for (const ProfileCheck silent : {ProfileCheck::Valid, ProfileCheck::NotFound, ProfileCheck::CannotOpen,
                                    ProfileCheck::CannotRead, ProfileCheck::TooSmall, ProfileCheck::TooLarge})
    EXPECT_FALSE(IsHeaderFault(silent)) << static_cast<int>(silent);
}

// --- hostile files ---

// An empty profile with a string area of "ab", terminator, "cd" (no terminator).
Bytes WithStringArea(std::uint32_t statedTextBytes) {
  Bytes bytes = EmptyProfileBytes();
  for (const char b : {'a', '\0', 'b', '\0', '\0', '\0', 'c', '\0', 'd', '\0'}) bytes.push_back(static_cast<std::uint8_t>(b));
  Put32(bytes, 16, statedTextBytes);
  Put32(bytes, 8, 32832 + statedTextBytes);
  FixChecksum(bytes);
  return bytes;
}

struct TextCase {
  const char* what;
  std::uint32_t statedTextBytes;
  KeyActionType type;
  std::uint32_t offset;
  std::optional<std::u16string> expected;
};

// A text is read only within both the stated area and the file, and needs its terminator there.
// With 4 bytes stated, "ab" loses the terminator at offset 4 and loads as no text, which is not
// the same as an empty one. A bad offset drops that text but does not fail the load.
TEST_F(ProfileFileTest, HostileTextOffsetsNeverReadOutsideTheArea) {
  const TextCase cases[] = {
      {"first text", 10, KeyActionType::TextBlock, 0, u"ab"},
      {"odd offset rounds down", 10, KeyActionType::LaunchProgram, 1, u"ab"},
      {"empty text", 10, KeyActionType::TextBlock, 4, u""},
      {"no terminator before the end", 10, KeyActionType::TextBlock, 6, std::nullopt},
      {"offset at the end", 10, KeyActionType::TextBlock, 10, std::nullopt},
      {"offset far outside", 10, KeyActionType::LaunchProgram, 0xFFFFFFFF, std::nullopt},
      {"area stated larger than the file", 5000, KeyActionType::TextBlock, 0, u"ab"},
      {"past the file in a large area", 5000, KeyActionType::TextBlock, 6, std::nullopt},
      {"terminator past the stated area", 4, KeyActionType::TextBlock, 0, std::nullopt},
      {"bytes past the stated area", 4, KeyActionType::TextBlock, 6, std::nullopt},
      {"no area at all", 0, KeyActionType::TextBlock, 0, std::nullopt},
      {"not a text record", 10, KeyActionType::Key, 0, std::nullopt},
  };
  for (const TextCase& c : cases) {
    Bytes bytes = WithStringArea(c.statedTextBytes);
    SetRecord(bytes, 1200, c.type, c.offset);
    // A sound neighbour, to show that one bad offset does not cost other records their texts.
    SetRecord(bytes, 1201, KeyActionType::TextBlock, 0);
    WriteAll(File("t.fwc"), bytes);
    ASSERT_TRUE(LoadImage(workspace, File("t.fwc"))) << c.what;
    const LockedImage working = workspace.Working();
    EXPECT_EQ(working->texts[1200], c.expected) << c.what;
    // Loading keeps the offset as stored: an odd 1 reads the text at 0 but stays 1.
    EXPECT_EQ(working->keys[1200].value, c.offset) << c.what;
    // "ab" with its terminator takes 6 bytes, so a smaller stated area cannot hold it.
    if (c.statedTextBytes >= 6) {
      EXPECT_EQ(working->texts[1201], u"ab") << c.what;
    }
  }
}

TEST_F(ProfileFileTest, ARecordWhoseTextWasDroppedDoesNotTakeAnotherTextOnTheNextSave) {
  // Two LaunchProgram records share "abc" at offset 0; a TextBlock points
  // past the 10-byte area and loads without a text.
  Bytes bytes = WithStringArea(10);
  SetRecord(bytes, 100, KeyActionType::LaunchProgram, 0);
  SetRecord(bytes, 101, KeyActionType::LaunchProgram, 0);
  SetRecord(bytes, 102, KeyActionType::TextBlock, 10);
  WriteAll(File("alias.fwc"), bytes);
  // The second round loads what the first one saved. Packed one after the other, the two "ab"
  // texts take 12 bytes, so a stale offset of 10 in record 102 would now lie inside the area, on
  // the second terminator, and load as an empty text.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(LoadImage(workspace, File("alias.fwc")));
    {
      const LockedImage working = workspace.Working();
      EXPECT_EQ(working->texts[100], u"ab");
      EXPECT_EQ(working->texts[101], u"ab");
      EXPECT_EQ(working->texts[102], std::nullopt) << "round " << round;
    }
    ASSERT_TRUE(SaveImage(workspace, File("alias.fwc")));
  }
}

TEST_F(ProfileFileTest, BrokenFilesLeaveAnEmptyConfiguration) {
  // The 101-macro file is long enough for all its macros, so it is refused for the count and not
  // for its length. The one naming 2 macros holds one and 100 bytes of the next.
  const std::pair<const char*, std::function<void(Bytes&)>> cases[] = {
      {"shorter than the main block", [](Bytes& b) { b.resize(32831); }},
      {"header only", [](Bytes& b) { b.resize(32); }},
      {"nothing", [](Bytes& b) { b.clear(); }},
      {"fewer macros than it names", [](Bytes& b) { Put16(b, 14, 2); b.resize(32832 + 16512 + 100); }},
      {"101 macros", [](Bytes& b) { Put16(b, 14, 101); b.resize(32832 + 101 * 16512); }},
      {"65535 macros", [](Bytes& b) { Put16(b, 14, 0xFFFF); }},
  };
  for (const auto& [what, change] : cases) {
    // Old keys, texts and macros are put in each time, because a failed load must clear them and
    // not merely leave them alone.
    Assign(30, KeyActionType::Key, 29, u"stale");
    {
      const LockedImage working = workspace.Working();
      working->macros = {Macro(u"Old", 1, {})};
    }
    Bytes bytes = EmptyProfileBytes();
    // Marks the file's key table, so that one taken over before the fault was found would show. It
    // comes before the change, which may cut the buffer too short to hold the record.
    SetRecord(bytes, 40, KeyActionType::Disabled, 0);
    change(bytes);
    WriteAll(File("b.fwc"), bytes);
    EXPECT_FALSE(LoadImage(workspace, File("b.fwc"))) << what;
    ExpectWorkingImageEmpty();
  }
  EXPECT_FALSE(LoadImage(workspace, File("absent.fwc")));
  ExpectWorkingImageEmpty();
}

TEST_F(ProfileFileTest, StoredMacrosAreKeptWithinTheirRecords) {
  Bytes bytes = EmptyProfileBytes();
  Put16(bytes, 14, 1);
  // The fill also becomes the macro's actions, which is why the last one reads 0x7878 below.
  bytes.resize(32832 + 16512, 'x');  // a name without terminator
  Put16(bytes, 32832 + 506, 9);       // id
  Put16(bytes, 32832 + 508, 0xFFFF);  // action count
  WriteAll(File("m.fwc"), bytes);
  ASSERT_TRUE(LoadImage(workspace, File("m.fwc")));
  const LockedImage working = workspace.Working();
  ASSERT_EQ(working->macros.size(), 1u);
  const MacroRecord& macro = working->macros[0];
  EXPECT_EQ(macro.id, 9);
  // The stored count of 65535 is cut to the 2000 actions a record holds; used as it is, it would
  // lead past the record's end.
  EXPECT_EQ(macro.count, 2000);
  // Without a terminator the name ends at its longest length and does not run on into the id.
  EXPECT_EQ(macro.Name().size(), 249u);
  EXPECT_EQ(macro.actions[1999].key, 0x7878);
}

}  // namespace
}  // namespace tolvaren
