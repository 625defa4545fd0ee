#include "config/send_configuration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_image.h"
#include "config/key_map_page.h"
#include "config/workspace.h"
#include "device/tests/sim_fixture.h"

namespace tolvaren {
namespace {

// Keeps the text keys in the order shown. The list is not cleared between sends, so a test with
// several sends sees the messages of all of them.
class RecordedMessages : public MessagePort {
 public:
  void ShowText(std::string_view textKey) override { shown.emplace_back(textKey); }
  std::vector<std::string> shown;
};

class SendConfigurationTest : public SimulatedLinkTest {
 protected:
  void SetUp() override {
    // Must come first: the base sets up the simulated link used in the next lines.
    SimulatedLinkTest::SetUp();
    KeyMapPage matrix{};
    ASSERT_EQ(commands.ReadDefaultMatrix(matrix), result::Success);  // as at connection
    SetCurrentDefaultMatrix(matrix);
    const LockedImage working = workspace.Working();
    ConfigImage& image = *working;
    ResetKeyTable(image.keys);
    image.macros.clear();
    // The ids 7 and 3 differ from the positions in the list, so encoding an id where a position
    // belongs would show up.
    MacroRecord m = NewMacroRecord(u"Hello", 7);
    m.actions[0] = {120, 0x02A, 1};
    m.count = 1;
    image.macros.push_back(m);
    image.macros.push_back(NewMacroRecord(u"Second", 3));
    image.Record(0, 30).SetType(KeyActionType::PlayMacro);  // A
    image.Record(0, 30).value = 3;
    image.Record(1, 48).SetType(KeyActionType::Disabled);  // B
    image.Record(2, 46).SetType(KeyActionType::Key);       // C
    image.Record(2, 46).value = 0x02A;
    // Drops the packets of the matrix read above, so the counts in the tests start at the send.
    keyboard->ClearLog();
  }

  // The default matrix is shared state outside the fixture and would otherwise carry over into
  // tests that run later.
  void TearDown() override { SetCurrentDefaultMatrix(BuiltInDefaultMatrix()); }

  std::vector<std::uint8_t> Built(bool withNames) {
    const MacroAreaSize sizes = MacroAreaSizes(workspace.Working()->macros);
    std::vector<std::uint8_t> area(withNames ? sizes.full : sizes.bare);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(BuildMacroArea(workspace.Working()->macros, area, withNames));
    return area;
  }

  // Compares the beginning of the macro memory; bytes after the built area are left out.
  std::vector<std::uint8_t> KeyboardMacroArea(std::size_t size) {
    const auto area = keyboard->Area(sim::MemoryArea::Macro);
    return {area.begin(), area.begin() + static_cast<std::ptrdiff_t>(size)};
  }

  KeyMapPage KeyboardPage(int page) {
    const auto maps = keyboard->Area(sim::MemoryArea::KeyMaps);
    KeyMapPage out;
    // Pages of 378 bytes lie one after another, so page 2 starts at byte 756.
    std::copy_n(maps.begin() + page * 378, 378, out.begin());
    return out;
  }

  // Encodes the working image as it is at the time of the call, with the same default matrix that
  // SetUp made current.
  KeyMapPage Encoded(int page) {
    return EncodeKeyMapPage(workspace.Working()->keys, workspace.Working()->macros, page, CurrentDefaultMatrix());
  }

  std::size_t PacketsOf(DeviceCommand command) {
    std::size_t n = 0;
    // The comparison adds 1 for each packet whose command byte matches.
    for (const Report& r : Packets()) n += r[packet::Command] == static_cast<std::uint8_t>(command);
    return n;
  }

  // Changes one byte in a copy and writes the whole block back, so the other device details stay
  // as they were.
  void SetActiveProfile(std::uint8_t profile) {
    DeviceInfoBlock info = keyboard->DeviceInfo();
    info[device_info::ActiveProfile] = profile;
    keyboard->SetArea(sim::MemoryArea::DeviceInfo, info);
  }

  Workspace workspace;
  RecordedMessages messages;
  const std::size_t capacity = 0x40 * 128;
};

TEST_F(SendConfigurationTest, TheKeyboardHoldsWhatTheEncodersBuilt) {
  const KeyMapPage page1Before = KeyboardPage(1);
  EXPECT_EQ(SendConfiguration(workspace, commands, capacity, messages, false), SendResult::Sent);
  const std::vector<std::uint8_t> area = Built(true);
  EXPECT_EQ(KeyboardMacroArea(area.size()), area);
  EXPECT_EQ(KeyboardPage(0), Encoded(0));
  EXPECT_NE(KeyboardPage(0), CurrentDefaultMatrix());  // A plays the second macro
  EXPECT_EQ(EntryAt(KeyboardPage(0), 64), (PageEntry{5, 1, 1}));
  EXPECT_EQ(KeyboardPage(1), page1Before);  // only the active profile's page
  EXPECT_EQ(PacketsOf(DeviceCommand::WriteKeyMap), 7u);
  EXPECT_EQ(PacketsOf(DeviceCommand::BeginTransfer), 1u);
  EXPECT_EQ(PacketsOf(DeviceCommand::EndTransfer), 1u);
  EXPECT_TRUE(messages.shown.empty());
  const LockedImage sent = workspace.Sent();
  EXPECT_EQ(sent->macros.size(), 2u);
  EXPECT_EQ(sent->Record(2, 46).value, 0x02Au);
}

TEST_F(SendConfigurationTest, OnlyTheActiveProfilesPageUnlessAllAreAsked) {
  SetActiveProfile(2);
  const KeyMapPage page1Before = KeyboardPage(1);
  EXPECT_EQ(SendConfiguration(workspace, commands, capacity, messages, false), SendResult::Sent);
  EXPECT_EQ(KeyboardPage(2), Encoded(2));
  EXPECT_EQ(KeyboardPage(1), page1Before);
  EXPECT_NE(page1Before, Encoded(1));
  EXPECT_EQ(PacketsOf(DeviceCommand::WriteKeyMap), 7u);

  keyboard->ClearLog();
  EXPECT_EQ(SendConfiguration(workspace, commands, capacity, messages, true), SendResult::Sent);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(KeyboardPage(p), Encoded(p)) << p;
  EXPECT_EQ(PacketsOf(DeviceCommand::WriteKeyMap), 21u);
  EXPECT_EQ(PacketsOf(DeviceCommand::ReadDeviceInfo), 0u);
}

TEST_F(SendConfigurationTest, NamesGoOnlyWhenTheyFit) {
  const MacroAreaSize sizes = MacroAreaSizes(workspace.Working()->macros);
  EXPECT_EQ(SendConfiguration(workspace, commands, sizes.full, messages, false), SendResult::Sent);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(KeyboardMacroArea(sizes.full), Built(true));

  EXPECT_EQ(SendConfiguration(workspace, commands, sizes.full - 1, messages, false), SendResult::Sent);
  EXPECT_EQ(messages.shown, std::vector<std::string>{"EXTRA_PROFILE_SPACE_TIGHT"});
  EXPECT_EQ(KeyboardMacroArea(sizes.bare), Built(false));
}

TEST_F(SendConfigurationTest, NothingIsSentWhenTheMacrosDoNotFit) {
  const KeyMapPage page0Before = KeyboardPage(0);
  EXPECT_EQ(SendConfiguration(workspace, commands, 0, messages, false), SendResult::MacrosDoNotFit);
  EXPECT_EQ(messages.shown, std::vector<std::string>{"EXTRA_MACRO_TOO_LONG"});
  const MacroAreaSize sizes = MacroAreaSizes(workspace.Working()->macros);
  EXPECT_EQ(SendConfiguration(workspace, commands, sizes.bare - 1, messages, true), SendResult::MacrosDoNotFit);
  EXPECT_EQ(keyboard->PacketCount(), 0u);
  EXPECT_EQ(KeyboardPage(0), page0Before);
}

TEST_F(SendConfigurationTest, NothingIsSentWithoutTheActiveProfile) {
  keyboard->StaySilentFor(1000);
  EXPECT_EQ(SendConfiguration(workspace, commands, capacity, messages, false), SendResult::NoActiveProfile);
  EXPECT_EQ(PacketsOf(DeviceCommand::BeginTransfer), 0u);
  keyboard->StaySilentFor(0);
  SetActiveProfile(3);
  keyboard->ClearLog();
  EXPECT_EQ(SendConfiguration(workspace, commands, capacity, messages, false), SendResult::NoActiveProfile);
  EXPECT_EQ(PacketsOf(DeviceCommand::BeginTransfer), 0u);
}

// A refusal of any step is a failed send, also of the macro area alone.
TEST_F(SendConfigurationTest, ARefusedStepFailsTheSend) {
  for (const int refused : {3, 4, 10}) {  // macro area, first page piece, last page piece
    keyboard->ClearLog();
    keyboard->AnswerWithStatus(refused, sim::kStatusRefused);
    EXPECT_EQ(SendConfiguration(workspace, commands, capacity, messages, false), SendResult::KeyboardFailed) << refused;
    EXPECT_EQ(PacketsOf(DeviceCommand::EndTransfer), 1u);
  }
}

TEST_F(SendConfigurationTest, WorkingTextsArePackedAndTheWorkingImageIsOtherwiseUnchanged) {
  {
    const LockedImage working = workspace.Working();
    workspace.Working()->Record(0, 10).SetType(KeyActionType::TextBlock);
    workspace.Working()->texts[10] = u"abc";
    workspace.Working()->Record(0, 20).SetType(KeyActionType::LaunchProgram);
    workspace.Working()->Record(0, 20).value = 77;
    workspace.Working()->texts[20] = u"prog";
  }
  EXPECT_EQ(SendConfiguration(workspace, commands, capacity, messages, false), SendResult::Sent);
  const LockedImage working = workspace.Working();
  EXPECT_EQ(workspace.Working()->Record(0, 10).value, 0u);
  EXPECT_EQ(workspace.Working()->Record(0, 20).value, 8u);
  EXPECT_EQ(EntryAt(KeyboardPage(0), 1), EntryAt(CurrentDefaultMatrix(), 1));  // F1 keeps its function
}

// The read-back check finds a piece the keyboard acknowledged but did not keep.
TEST_F(SendConfigurationTest, ReadBackFindsWhatTheKeyboardDidNotKeep) {
  const struct {
    const char* what;
    DeviceCommand spoilt;
    sim::WriteFault fault;
    bool readBack;
    bool kept;
  } cases[] = {
      {"honest", DeviceCommand::WriteDeviceInfo, sim::WriteFault::Drop, true, true},
      {"key-map piece dropped", DeviceCommand::WriteKeyMap, sim::WriteFault::Drop, true, false},
      {"macro piece corrupted", DeviceCommand::WriteMacroArea, sim::WriteFault::Corrupt, true, false},
      {"not checked", DeviceCommand::WriteKeyMap, sim::WriteFault::Drop, false, true},
  };
  for (const auto& c : cases) {
    // Fresh memory each time, so that a dropped piece differs from what is there.
    keyboard->SetArea(sim::MemoryArea::KeyMaps, std::vector<std::uint8_t>(kKeyMapAreaSize, 0));
    keyboard->SetArea(sim::MemoryArea::Macro,
                      std::vector<std::uint8_t>(keyboard->Area(sim::MemoryArea::Macro).size(), 0));
    keyboard->SpoilWrite(c.spoilt, 1, c.fault);
    const CheckedSend sent = SendAndCheck(workspace, commands, capacity, messages, true, c.readBack);
    EXPECT_EQ(sent.sent, SendResult::Sent) << c.what;
    EXPECT_EQ(sent.checked, c.readBack) << c.what;
    EXPECT_EQ(sent.kept, c.kept || !c.readBack) << c.what;
    EXPECT_EQ(sent.Succeeded(), c.kept || !c.readBack) << c.what;
    // The keyboard lacks the first page's piece exactly when one was dropped.
    EXPECT_EQ(KeyboardPage(0) == Encoded(0), c.spoilt != DeviceCommand::WriteKeyMap) << c.what;
  }
}

}  // namespace
}  // namespace tolvaren
