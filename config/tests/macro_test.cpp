/*
 * Checks the macro record and its packed form, the macro area, in both directions. NewMacroRecord
 * and the id helpers are tested first, then the four bytes of a single action, then whole areas:
 * MacroAreaSizes gives the buffer size, BuildMacroArea fills the buffer and ParseMacroArea reads
 * it back. Ids are not part of the area, so parsed macros are numbered by position. The last tests
 * give the parser damaged and random bytes, built by Header, Add16 and OneMacro, and expect
 * shortened records within fixed limits.
 */
#include "config/macro.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tolvaren {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The state is stored as a plain number, so a test can pass one that the enum does not name.
MacroAction Step(std::uint32_t delay, KeyCode key, MacroKeyState state) {
  return {delay, key, static_cast<std::uint16_t>(state)};
}

TEST(MacroLayout, NewRecord) {
  const MacroRecord m = NewMacroRecord(u"Combo", 4);
  EXPECT_EQ(m.Name(), u"Combo");
  EXPECT_EQ(m.cycles, 1);
  EXPECT_EQ(m.isNew, 1);
  EXPECT_EQ(m.id, 4);
  EXPECT_EQ(m.count, 0);
  const MacroRecord longName = NewMacroRecord(std::u16string(300, u'x'), 1);
  EXPECT_EQ(longName.Name().size(), 249u);
  // 249 units leave the last place of the name field for the terminator.
  EXPECT_EQ(longName.name[249], u'\0');
}

TEST(MacroLayout, IdsAndPositions) {
  MacroList macros;
  EXPECT_EQ(FreeMacroId(macros), 1);
  macros.push_back(NewMacroRecord(u"a", 1));
  macros.push_back(NewMacroRecord(u"b", 3));
  // Ids 1 and 3 are in use, so the gap is filled before 4 is tried.
  EXPECT_EQ(FreeMacroId(macros), 2);
  EXPECT_EQ(MacroPosition(macros, 3), 1);
  // An id that is not in the list gives 0, the same as the first macro, so the result cannot show
  // that an id is missing.
  EXPECT_EQ(MacroPosition(macros, 2), 0);
  EXPECT_EQ(DefaultMacroName(u"Macro", 12), u"Macro12");
}

// The delay is counted in units of 10 ms and fills the first byte and the low half of the second:
// 40000 ms is 4000 = 0xFA0, giving 0xA0 and 0x_F. The largest value is 4095, so 41000 ms is
// clamped to the bytes of 40950 ms. The top bit of the second byte marks a press, and the three
// bits below it tell the kind of code that follows.
TEST(MacroActionEncoding, Bytes) {
  struct Case {
    const char* what;
    MacroAction action;
    std::array<std::uint8_t, 4> bytes;
  };
  const Case cases[] = {
      {"left shift release after 120 ms", Step(120, 0x02A, MacroKeyState::Release), {0x0C, 0x20, 0x01, 0x02}},
      {"left button press", Step(0, 369, MacroKeyState::Press), {0x00, 0x90, 0x01, 0x01}},
      {"9 ms is 0", Step(9, 0x01E, MacroKeyState::Press), {0x00, 0xA0, 0x02, 0x04}},
      {"40000 ms is 4000", Step(40000, 0x01E, MacroKeyState::Release), {0xA0, 0x2F, 0x02, 0x04}},
      {"40950 ms fits", Step(40950, 0x01E, MacroKeyState::Release), {0xFF, 0x2F, 0x02, 0x04}},
      {"longer pauses are clamped", Step(41000, 0x01E, MacroKeyState::Release), {0xFF, 0x2F, 0x02, 0x04}},
      {"wheel down release", Step(10, 354, MacroKeyState::Release), {0x01, 0x10, 0x05, 0xFF}},
      {"right win press", Step(0, 0x15C, MacroKeyState::Press), {0x00, 0xA0, 0x01, 0x80}},
      {"power: system control", Step(0, 0x15E, MacroKeyState::Press), {0x00, 0xC0, 0x81, 0x00}},
      {"mute: the keyboard's own code", Step(0, 0x120, MacroKeyState::Press), {0x00, 0xA0, 0x02, 0xCD}},
      {"no class", Step(0, 0x054, MacroKeyState::Press), {0x00, 0x80, 0x00, 0x00}},
      {"any state but release is a press", Step(0, 0x01E, static_cast<MacroKeyState>(7)), {0x00, 0xA0, 0x02, 0x04}},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeMacroAction(c.action), c.bytes) << c.what;
  // Delays below one unit vanish instead of being rounded up.
  for (std::uint32_t delay = 0; delay <= 9; ++delay) {
    EXPECT_EQ(EncodeMacroAction(Step(delay, 0x01E, MacroKeyState::Release))[0], 0);
  }
}

// The ids 5, 9 and 2 differ from the positions 1 to 3, and the delays 125 and 7 are not multiples
// of 10, so a round trip shows what is lost.
MacroList SampleMacros() {
  MacroList macros;
  MacroRecord a = NewMacroRecord(u"Copy all", 5);
  a.cycles = 3;
  a.actions[0] = Step(50, 0x01D, MacroKeyState::Press);
  a.actions[1] = Step(125, 0x01E, MacroKeyState::Press);
  a.actions[2] = Step(0, 0x01E, MacroKeyState::Release);
  a.actions[3] = Step(30, 0x01D, MacroKeyState::Release);
  a.count = 4;
  macros.push_back(a);
  macros.push_back(NewMacroRecord(u"", 9));  // no actions, no name
  MacroRecord c = NewMacroRecord(u"Wheel", 2);
  c.actions[0] = Step(40000, 353, MacroKeyState::Press);
  c.actions[1] = Step(7, 353, MacroKeyState::Release);
  c.count = 2;
  macros.push_back(c);
  return macros;
}

TEST(MacroArea, Sizes) {
  EXPECT_EQ(MacroAreaSizes({}).full, 16u);
  EXPECT_EQ(MacroAreaSizes({}).bare, 16u);
  const MacroAreaSize s = MacroAreaSizes(SampleMacros());
  // 16 header bytes, 6 for three offsets, then per macro 4 bytes plus 4 per action: 58 in total.
  EXPECT_EQ(s.bare, 16u + 6 + (4 + 16) + 4 + (4 + 8));
  // Names take two bytes per unit and have no terminator: 13 units add 26, which makes 84.
  EXPECT_EQ(s.full, s.bare + 2 * (8 + 0 + 5));
}

TEST(MacroArea, BuildsHeaderOffsetsBlocksAndNames) {
  MacroList macros;
  MacroRecord m = NewMacroRecord(u"ab", 1);
  m.cycles = 2;
  m.actions[0] = Step(120, 0x02A, MacroKeyState::Release);
  m.count = 1;
  macros.push_back(m);
  macros.push_back(NewMacroRecord(u"", 2));
  Bytes area(MacroAreaSizes(macros).full);
  ASSERT_TRUE(BuildMacroArea(macros, area, true));
  // Numbers are stored low byte first. 36 is the total size, 2 the macro count, and the 1 after it
  // says that names are present. The first block starts at 16 + 2 * 2 = 20. It takes 4 + 4 + 4 =
  // 12 bytes, so the second starts at 32. A block begins with the action count, the cycles and the
  // name length in units.
  const Bytes expected = {0xAA, 0x55, 36, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // header
                          20, 0, 32, 0,                                          // offsets
                          1, 0, 2, 2, 0x0C, 0x20, 0x01, 0x02, 'a', 0, 'b', 0,    // "ab"
                          0, 0, 1, 0};                                           // empty macro
  EXPECT_EQ(area, expected);
}

TEST(MacroArea, RoundTripWithNames) {
  const MacroList macros = SampleMacros();
  Bytes area(MacroAreaSizes(macros).full);
  ASSERT_TRUE(BuildMacroArea(macros, area, true));
  const MacroList back = ParseMacroArea(area, u"Macro ");
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].Name(), u"Copy all");
  EXPECT_EQ(back[1].Name(), u"Macro 2");  // an empty name reads back as the default
  EXPECT_EQ(back[2].Name(), u"Wheel");
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].id, i + 1);
    EXPECT_EQ(back[i].isNew, 0);
    EXPECT_EQ(back[i].cycles, macros[i].cycles);
    ASSERT_EQ(back[i].count, macros[i].count);
    for (std::size_t j = 0; j < back[i].count; ++j) {
      const MacroAction& want = macros[i].actions[j];
      EXPECT_EQ(back[i].actions[j].key, want.key);
      EXPECT_EQ(back[i].actions[j].state, want.state);
      // Integer division drops the part below 10 ms: 125 comes back as 120 and 7 as 0.
      EXPECT_EQ(back[i].actions[j].delay, want.delay / 10 * 10);
    }
  }
}

TEST(MacroArea, WithoutNamesReadsBackDefaultNamesAndPositionIds) {
  const MacroList macros = SampleMacros();
  Bytes area(MacroAreaSizes(macros).bare);
  ASSERT_TRUE(BuildMacroArea(macros, area, false));
  // The names flag in the header must be cleared when names are left out.
  EXPECT_EQ(area[6], 0);
  const MacroList back = ParseMacroArea(area, u"Macro ");
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].Name(), u"Macro 1");
  EXPECT_EQ(back[2].Name(), u"Macro 3");
  EXPECT_EQ(back[0].id, 1);
  EXPECT_EQ(back[1].id, 2);
  EXPECT_EQ(back[2].id, 3);
  EXPECT_EQ(back[2].actions[0].delay, 40000u);
}

// The full area needs one byte more than the small buffer has, while the area without names fits
// with room to spare, so a buffer may be larger than needed.
TEST(MacroArea, RefusesBuffersThatDoNotFit) {
  const MacroList macros = SampleMacros();
  const MacroAreaSize sizes = MacroAreaSizes(macros);
  Bytes small(sizes.full - 1, 0x77);
  EXPECT_FALSE(BuildMacroArea(macros, small, true));
  // The refusal comes before the first write; the fill value is still there throughout.
  EXPECT_EQ(small, Bytes(sizes.full - 1, 0x77));
  EXPECT_TRUE(BuildMacroArea(macros, small, false));
  // 0x10000 is one more than the two-byte size in the header can state.
  Bytes huge(0x10000);
  EXPECT_FALSE(BuildMacroArea(macros, huge, false));
}

// --- areas read from a keyboard are not trusted ---

Bytes Header(std::uint16_t total, std::uint16_t count) {
  Bytes b = {0xAA, 0x55, static_cast<std::uint8_t>(total), static_cast<std::uint8_t>(total >> 8),
             static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)};
  // The rest of the header is zero, including the names flag; the parser still reads a name when
  // the block states its length.
  b.resize(16, 0);
  return b;
}

void Add16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The expected action count and name belong to the first macro; macros is the length of the whole
// parsed list.
struct HostileCase {
  const char* what;
  Bytes area;
  std::size_t macros;
  std::size_t firstActions;
  std::u16string firstName;
};

// What the area states and what it holds are set separately. The block is placed at byte 18, after
// the header and one offset, whatever offset the table names.
Bytes OneMacro(std::uint16_t total, unsigned offset, unsigned actions, unsigned nameUnits, std::size_t actionBytes,
               std::size_t nameBytes) {
  Bytes b = Header(total, 1);
  Add16(b, offset);
  Add16(b, actions);
  b.push_back(1);
  b.push_back(static_cast<std::uint8_t>(nameUnits));
  for (std::size_t i = 0; i < actionBytes / 4; ++i) b.insert(b.end(), {0x01, 0xA0, 0x02, 0x04});
  for (std::size_t i = 0; i < nameBytes / 2; ++i) Add16(b, 'n');
  return b;
}

TEST(ParseMacroArea, HostileAreas) {
  Bytes manyActions = OneMacro(0xFFFF, 18, 2500, 0, 4 * 2500, 0);
  Bytes countAbove100 = Header(0xFFFF, 150);
  for (unsigned i = 0; i < 150; ++i) Add16(countAbove100, 0xFFF0);
  // The header states 30 bytes. 22 are used before the first action, so two of the three actions
  // count.
  Bytes cutByTotal = OneMacro(22 + 8, 18, 3, 0, 12, 0);
  Bytes pastTotal = OneMacro(0xFFFF, 18, 1, 3, 4, 6);
  // One missing byte makes the name unusable as a whole, and the default name is used instead of a
  // shortened one.
  pastTotal.resize(pastTotal.size() - 1);
  // A damaged block still yields a macro, without actions and with a default name, so the macros
  // after it keep their positions. Actions stop at the last whole one. With offset 0 the block
  // lies over the header: the magic reads as a count of 21930, but the 26-byte area has 22 bytes
  // after the block's first 4, which is 5 whole actions.
  const HostileCase cases[] = {
      {"nothing", {}, 0, 0, u""},
      {"short header", Bytes{0xAA, 0x55, 0x10}, 0, 0, u""},
      {"no magic", Bytes(64, 0), 0, 0, u""},
      {"count above 100, offsets past the end", countAbove100, 100, 0, u"M1"},
      {"offset table past the end", Header(0xFFFF, 2), 2, 0, u"M1"},
      {"block past the end", OneMacro(0xFFFF, 4000, 1, 0, 4, 0), 1, 0, u"M1"},
      {"block header cut", OneMacro(0xFFFF, 20, 1, 0, 0, 0), 1, 0, u"M1"},
      {"actions cut", OneMacro(0xFFFF, 18, 1, 0, 0, 0), 1, 0, u"M1"},
      {"more actions stated than present", OneMacro(0xFFFF, 18, 5000, 0, 12, 0), 1, 3, u"M1"},
      {"more than 2000 actions", manyActions, 1, 2000, u"M1"},
      {"stated size cuts the actions", cutByTotal, 1, 2, u"M1"},
      {"name runs past the area", pastTotal, 1, 1, u"M1"},
      {"name whole", OneMacro(0xFFFF, 18, 1, 3, 4, 6), 1, 1, u"nnn"},
      {"block over the header", OneMacro(0xFFFF, 0, 1, 0, 4, 0), 1, 5, u"M1"},
  };
  for (const HostileCase& c : cases) {
    const MacroList macros = ParseMacroArea(c.area, u"M");
    ASSERT_EQ(macros.size(), c.macros) << c.what;
    // There is no first macro to look at.
    if (macros.empty()) continue;
    EXPECT_EQ(macros[0].count, c.firstActions) << c.what;
    EXPECT_EQ(macros[0].Name(), c.firstName) << c.what;
    EXPECT_EQ(macros.back().id, macros.size()) << c.what;
  }
}

TEST(ParseMacroArea, LongNamesAreCutToTheRecord) {
  const Bytes area = OneMacro(0xFFFF, 18, 0, 255, 0, 510);
  const MacroList macros = ParseMacroArea(area, u"M");
  ASSERT_EQ(macros.size(), 1u);
  EXPECT_EQ(macros[0].Name(), std::u16string(249, u'n'));
}

// Random areas with a valid magic: every record stays within its limits.
TEST(ParseMacroArea, RandomAreasStayWithinLimits) {
  // A fixed seed gives the same areas on each run, so a failure can be repeated.
  std::mt19937 random(42);
  for (int round = 0; round < 500; ++round) {
    Bytes area(16 + random() % 600);
    for (auto& b : area) b = static_cast<std::uint8_t>(random());
    area[0] = 0xAA;
    area[1] = 0x55;
    // Byte 5 is the high half of the macro count; with 0 there the count is at most 255.
    if (round % 2) area[5] = 0;  // small counts, so blocks are found
    const MacroList macros = ParseMacroArea(area, u"M");
    ASSERT_LE(macros.size(), 100u);
    for (const MacroRecord& m : macros) {
      // Even a block at offset 0 uses 4 bytes before its first action, and each action takes 4.
      ASSERT_LE(m.count, (area.size() - 4) / 4);
      ASSERT_LT(m.Name().size(), 250u);
    }
  }
}

}  // namespace
}  // namespace tolvaren
