// The mode list, the lighting record and the field writes, read off the
// packets the simulated keyboard received.
#include <gtest/gtest.h>

#include "config/tests/lighting_fixture.h"
#include "files/settings.h"

namespace tolvaren::testing {
namespace {

// Command numbers as the simulated keyboard logs them. Writes to a profile's record are framed by
// kBegin and kEnd.
constexpr int kBegin = 1, kEnd = 2, kWriteParams = 6;

// Zero entries take no place in the list, so positions and mode numbers drift apart: from {1, 0,
// 2, 20}, mode 20 stands at position 2, not 3. ReloadLighting reads the offered modes, and
// BuildModeTable then has to run before the list and the table show them.
TEST_F(LightingTest, ModeListSkipsEmptyEntries) {
  SetOfferedModes({1, 0, 2, 20});
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  lighting.BuildModeTable();

  EXPECT_EQ(view.modeList, (std::vector<std::string>{"Wave", "Pulse", "Per key"}));
  const ModeTable& modes = lighting.Modes();
  EXPECT_EQ(modes.count, 3);
  EXPECT_EQ(modes.ModeAt(0), 1);
  EXPECT_EQ(modes.ModeAt(1), 2);
  EXPECT_EQ(modes.ModeAt(2), 20);
  EXPECT_EQ(modes.PositionOf(20), 2);
  EXPECT_EQ(modes.PositionOf(5), -1);
  EXPECT_TRUE(lighting.SupportsUserModes());

  // A shorter list later leaves no stale items behind.
  SetOfferedModes({12});
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  lighting.BuildModeTable();
  EXPECT_EQ(view.modeList, (std::vector<std::string>{"Vertical"}));
  EXPECT_EQ(lighting.Modes().PositionOf(20), -1);
  // A position past the end gives 0, which is no mode number, and a mode that is not offered gives
  // position -1.
  EXPECT_EQ(lighting.Modes().ModeAt(2), 0);
  EXPECT_FALSE(lighting.SupportsUserModes());
}

// A mode without a name still takes its place in the list, so the positions after it stay in step
// with the table.
TEST_F(LightingTest, UnknownModeNamesShowTheMissingText) {
  SetOfferedModes({19});
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  lighting.BuildModeTable();
  EXPECT_EQ(view.modeList, (std::vector<std::string>{"#Error"}));
}

TEST_F(LightingTest, UnreadableInfoBlockEmptiesTheModesAndKeepsTheValues) {
  SetRecords({{0, lighting_record::Mode, 5}, {0, lighting_record::Brightness, 3}});
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  lighting.BuildModeTable();
  ASSERT_TRUE(lighting.SupportsUserModes());

  // The keyboard now holds brightness 1 while the controller still has 3, so a record read by
  // mistake would show in the checks below.
  SetRecords({{0, lighting_record::Mode, 5}, {0, lighting_record::Brightness, 1}});
  keyboard->ClearLog();
  // The reload's first command is the one refused, so it stops before it asks for any record.
  keyboard->AnswerWithStatus(1, sim::kStatusRefused);
  EXPECT_EQ(lighting.ReloadLighting(), LightingReload::InfoNotRead);
  lighting.BuildModeTable();

  EXPECT_TRUE(view.modeList.empty());
  EXPECT_EQ(lighting.Modes().count, 0);
  EXPECT_FALSE(lighting.SupportsUserModes());
  EXPECT_EQ(lighting.State().mode, 5);
  EXPECT_EQ(lighting.State().brightness, 3);
  EXPECT_EQ(Commands(), std::vector<int>{3});  // no record was read
}

TEST_F(LightingTest, ReloadDecodesTheSelectedProfilesRecord) {
  std::vector<std::uint8_t> params(kProfileParamsSize, 0);
  // The records lie one after another, so profile p starts p * kLightingRecordSize bytes in.
  // Profile 0 stays all zero here, which exposes a read from the wrong record.
  std::uint8_t* r = params.data() + kLightingRecordSize;  // profile 1
  // The multicolour byte is 9, neither 0 nor 1, and must still count as on. Mode 7 is needed as
  // well, because only in that mode is the second multicolour byte read.
  const std::uint8_t head[] = {7, 2, 1, 255, 9, 10, 20, 30};
  std::copy(std::begin(head), std::end(head), r);
  // The stored 7 comes back as report rate 3, while the four-colour value 9 further down is kept
  // as it is and left to the panel.
  r[lighting_record::ReportRate] = 7;
  r[lighting_record::FourColour] = 9;
  r[lighting_record::SecondMulticolour] = 1;
  r[lighting_record::Trigger] = 1;
  r[lighting_record::StoneColour] = 40;
  r[lighting_record::StoneFlag] = 2;
  r[lighting_record::RibbonColour + 2] = 50;
  keyboard->SetArea(sim::MemoryArea::ProfileParams, params);

  lighting.SetProfile(1);
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  const LightingState& s = lighting.State();
  EXPECT_EQ(s.mode, 7);
  EXPECT_EQ(s.brightness, 2);
  EXPECT_EQ(s.speed, 1);
  EXPECT_EQ(s.direction, 255);
  EXPECT_TRUE(s.multicolour);
  EXPECT_EQ(s.colour, (Rgb{10, 20, 30}));
  EXPECT_EQ(s.reportRate, 3);
  EXPECT_EQ(s.fourColour, 9);  // the panel shows it as red
  EXPECT_TRUE(s.secondMulticolour);
  EXPECT_EQ(s.trigger, 1);
  EXPECT_EQ(s.stoneColour, (Rgb{40, 0, 0}));
  EXPECT_TRUE(s.stoneFlag);
  EXPECT_EQ(s.ribbonColour, (Rgb{0, 0, 50}));
  EXPECT_FALSE(s.ribbonFlag);
  // The raw bytes are kept per profile next to the decoded values.
  EXPECT_EQ(s.records[1][0], 7);
}

// Decoding updates an existing state, so a byte that is passed over leaves the former value. That
// is why the state starts with values that differ from the record: trigger 5 is out of range and
// leaves 1, while 0 is taken over.
TEST(LightingRecordDecode, BytesEighteenAndNineteenCountOnlyWhenMeaningful) {
  LightingState state;
  state.secondMulticolour = true;
  state.trigger = 1;
  LightingRecordBytes record{};
  record[lighting_record::Mode] = 3;  // byte 18 is read in mode 7 only
  record[lighting_record::SecondMulticolour] = 0;
  record[lighting_record::Trigger] = 5;
  DecodeLightingRecord(record, state);
  EXPECT_TRUE(state.secondMulticolour);
  EXPECT_EQ(state.trigger, 1);

  record[lighting_record::Mode] = 7;
  // Like the first multicolour byte, a value other than 0 and 1 reads as on.
  record[lighting_record::SecondMulticolour] = 2;
  DecodeLightingRecord(record, state);
  EXPECT_TRUE(state.secondMulticolour);
  record[lighting_record::SecondMulticolour] = 0;
  record[lighting_record::Trigger] = 0;
  DecodeLightingRecord(record, state);
  EXPECT_FALSE(state.secondMulticolour);
  EXPECT_EQ(state.trigger, 0);
}

TEST_F(LightingTest, PanelSwitchFollowsTheSettingsFile) {
  ASSERT_TRUE(WriteLightingSwitchSetting(true));
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  EXPECT_TRUE(lighting.State().panelSwitch);

  // A plain reload only ever turns it on; the reload after a change made on
  // the keyboard sets it to exactly the file's value.
  ASSERT_TRUE(WriteLightingSwitchSetting(false));
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  EXPECT_TRUE(lighting.State().panelSwitch);
  // Unlike the plain reload, this one takes an off from the file too.
  ASSERT_EQ(lighting.ReloadAfterKeyboardChange(), LightingReload::Read);
  EXPECT_FALSE(lighting.State().panelSwitch);
}

struct SelectCase {
  int mode;
  bool multicolour;
  int profile;
  // Offsets count from the start of all the profile records, so a write for profile p and byte b
  // goes to p * 42 + b.
  std::vector<SentCommand> expected;  // between BeginTransfer and EndTransfer
};

class SelectModeTest : public LightingTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectModeTest, WritesWhatTheModeAsks) {
  const SelectCase& c = GetParam();
  SetOfferedModes({1, 3, 12, 19, 20});
  // The multicolour value is put in the keyboard's record first, since selecting some modes writes
  // that value back after the mode.
  SetRecords({{c.profile, lighting_record::Multicolour, std::uint8_t{c.multicolour}}});
  lighting.SetProfile(c.profile);
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  lighting.BuildModeTable();
  keyboard->ClearLog();

  // SelectMode takes a position in the list and not a mode number, so the mode has to be looked up
  // first.
  EXPECT_EQ(lighting.SelectMode(lighting.Modes().PositionOf(c.mode)), result::Success);
  if (c.expected.empty()) EXPECT_TRUE(Sent().empty());
  else ExpectWritesInOneTransfer(c.expected);
  EXPECT_EQ(lighting.State().mode, c.mode);
  EXPECT_EQ(view.Count("restart preview"), 1u);
}

// Modes 3 and 1 write the mode and then the multicolour byte, 12 and 20 write the mode alone, and
// 19 writes nothing but is still selected. For profile 2 the two bytes lie at 2 * 42 = 84 and 84 +
// 4 = 88.
INSTANTIATE_TEST_SUITE_P(
    Modes, SelectModeTest,
    ::testing::Values(SelectCase{3, true, 0, {{6, 1, 0, {3}}, {6, 1, 4, {1}}}},
                      SelectCase{1, false, 2, {{6, 1, 84, {1}}, {6, 1, 88, {0}}}},
                      SelectCase{12, true, 0, {{6, 1, 0, {12}}}},
                      SelectCase{20, false, 1, {{6, 1, 42, {20}}}},
                      SelectCase{19, true, 0, {}}));

TEST_F(LightingTest, SelectingPerKeyModeShowsTheTableColours) {
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  lighting.BuildModeTable();
  // Cleared so that the count below takes in only the tints caused by the selection.
  view.log.clear();
  lighting.SelectMode(lighting.Modes().PositionOf(kPerKeyMode));
  // 104 keys, Fn and the G keys' one position; nothing is uploaded.
  EXPECT_EQ(view.Count("tint "), 106u);
  EXPECT_EQ(view.Count("tint 125 "), 1u);
  EXPECT_EQ(Sent().back().command, kEnd);
  for (const SentCommand& c : Sent()) EXPECT_NE(c.command, 17);
}

struct FieldCase {
  // Becomes part of the test's name, so it must be unique in the list and hold only letters,
  // digits and underscores.
  const char* name;
  int profile;
  std::function<LightingWrite(LightingController&)> change;
  std::vector<SentCommand> expected;  // between BeginTransfer and EndTransfer
};

class FieldWriteTest : public LightingTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldWriteTest, WritesItsBytes) {
  const FieldCase& c = GetParam();
  // These starting values differ from the ones the cases set. An unchanged brightness or speed is
  // not written, and the expected command would then be missing.
  SetRecords({{c.profile, lighting_record::Brightness, 1}, {c.profile, lighting_record::Speed, 2}});
  lighting.SetProfile(c.profile);
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  keyboard->ClearLog();

  EXPECT_EQ(c.change(lighting), result::Success);
  ExpectWritesInOneTransfer(c.expected);
  // The keyboard's memory took the bytes.
  const auto memory = keyboard->Area(sim::MemoryArea::ProfileParams);
  // Compares the bytes in the keyboard's memory at each write's own offset, so a write that was
  // logged but stored elsewhere fails.
  for (const SentCommand& w : c.expected)
    EXPECT_TRUE(std::equal(w.data.begin(), w.data.end(), memory.begin() + w.offset));
}

// The speed slider runs against the stored value: position 4 is speed 0 and position 3 is speed 1.
// A colour takes two writes, first multicolour off at 42 + 4 = 46, then the three channels from 47
// on. The report rate is byte 15, so profile 1 has it at 57.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldWriteTest,
    ::testing::Values(
        FieldCase{"Brightness3Profile2", 2, [](LightingController& l) { return l.SetBrightness(3); },
                  {{6, 1, 85, {3}}}},
        FieldCase{"SpeedSlider4", 0, [](LightingController& l) { return l.SetSpeedSliderPosition(4); },
                  {{6, 1, 2, {0}}}},
        FieldCase{"DirectionFirst", 1, [](LightingController& l) { return l.SetDirection(true); },
                  {{6, 1, 45, {255}}}},
        FieldCase{"DirectionSecond", 0, [](LightingController& l) { return l.SetDirection(false); },
                  {{6, 1, 3, {0}}}},
        FieldCase{"MulticolourOn", 0, [](LightingController& l) { return l.SetMulticolour(true); },
                  {{6, 1, 4, {1}}}},
        FieldCase{"Colour", 1, [](LightingController& l) { return l.SetColour({10, 20, 30}); },
                  {{6, 1, 46, {0}}, {6, 3, 47, {10, 20, 30}}}},
        FieldCase{"FourColourGreen", 0, [](LightingController& l) { return l.SetFourColour(2); },
                  {{6, 1, 17, {2}}}},
        FieldCase{"ReportRate4thButtonProfile1", 1, [](LightingController& l) { return l.SetReportRate(3); },
                  {{6, 1, 57, {3}}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(LightingTest, UnchangedBrightnessOrSpeedWritesNothing) {
  SetRecords({{0, lighting_record::Brightness, 3}, {0, lighting_record::Speed, 1}});
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  // The reload has sent commands of its own, and the empty log expected below must not include
  // them.
  keyboard->ClearLog();

  lighting.SetBrightness(3);
  lighting.SetSpeedSliderPosition(3);  // speed 1
  EXPECT_TRUE(Sent().empty());

  // One drag brings several notifications: only changes are written.
  lighting.SetBrightness(4);
  lighting.SetBrightness(4);
  EXPECT_EQ(Commands(), (std::vector<int>{kBegin, kWriteParams, kEnd}));
  EXPECT_EQ(lighting.State().brightness, 4);
}

// Picking a colour would have no visible effect with multicolour still on, so the state changes
// both together, in line with the two writes of the Colour case.
TEST_F(LightingTest, ColourTurnsMulticolourOff) {
  SetRecords({{0, lighting_record::Multicolour, 1}});
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  ASSERT_TRUE(lighting.State().multicolour);
  lighting.SetColour({1, 2, 3});
  EXPECT_FALSE(lighting.State().multicolour);
  EXPECT_EQ(lighting.State().colour, (Rgb{1, 2, 3}));
}

TEST_F(LightingTest, RefusedWritesKeepTheValuesAsSet) {
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  // The count starts at this call, not at the reload: BeginTransfer is the first command and the
  // write the second.
  keyboard->AnswerWithStatus(2, sim::kStatusRefused);  // the WriteParams
  EXPECT_EQ(lighting.SetBrightness(2), result::RefusedFF);
  // The refusal is reported through the result only; the value is not rolled back. The transfer is
  // still closed, so the keyboard is not left waiting inside one.
  EXPECT_EQ(lighting.State().brightness, 2);
  EXPECT_EQ(Commands().back(), kEnd);
}

// The order matters: the user file, the switch setting and the profile must be in place before the
// mode is selected, as reset does nothing with the panel off. The base colour and the name are
// then changed so that there is something to undo.
TEST_F(LightingTest, ResetWritesTheDefaultRecordAndTheTemplate) {
  std::filesystem::copy_file(ProgramFile("Skins/UserDengColor_3.userd"), UserFile(1));
  ASSERT_TRUE(WriteLightingSwitchSetting(true));
  lighting.SetProfile(1);
  SelectPerKeyMode();
  lighting.FillUserModeList();
  lighting.ChangeBaseColor({50, 60, 70});
  lighting.RenameUserMode(0, "Mine");
  keyboard->ClearLog();
  view.log.clear();

  lighting.ResetLighting();

  // The template is back, names and all.
  EXPECT_EQ(ReadBytes(UserFile(1)), kTemplate);
  EXPECT_EQ(view.userModeNames.at(0), "Ocean");
  EXPECT_EQ(lighting.State().baseColour, (Rgb{1, 2, 3}));
  EXPECT_EQ(view.log.front(), "select mode 0");

  const std::vector<SentCommand> sent = Sent();
  ASSERT_GE(sent.size(), 3u);
  // The record goes out in the reset's last transfer, so it is the last command but one, between
  // kBegin and kEnd.
  const SentCommand& last = sent[sent.size() - 2];
  EXPECT_EQ(sent[sent.size() - 3].command, kBegin);
  EXPECT_EQ(last.command, kWriteParams);
  EXPECT_EQ(last.offset, 42);
  ASSERT_EQ(last.length, 35);
  // The bytes in order are mode 1, brightness 4, speed 2, direction 0, multicolour on as 0xFF, and
  // white as three times 0xFF. The rest up to byte 34 is zero, which also puts the report rate at
  // byte 15 back to 0.
  const std::vector<std::uint8_t> head = {1, 4, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 8};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), last.data.begin()));
  EXPECT_TRUE(std::all_of(last.data.begin() + 9, last.data.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(sent.back().command, kEnd);

  // The controller's state must match the record just written without another reload.
  const LightingState& s = lighting.State();
  EXPECT_EQ(s.mode, 1);
  EXPECT_EQ(s.brightness, 4);
  EXPECT_EQ(s.speed, 2);
  EXPECT_EQ(s.direction, 0);
  EXPECT_TRUE(s.multicolour);
  EXPECT_EQ(s.colour, kWhite);
  EXPECT_EQ(s.reportRate, 0);
  EXPECT_EQ(view.Count("show values"), 1u);
}

// With the switch off not even an empty transfer is opened.
TEST_F(LightingTest, ResetDoesNothingWithThePanelOff) {
  ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
  keyboard->ClearLog();
  lighting.ResetLighting();
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace tolvaren::testing
