/*
 * Runs the staging, loading, backup, restore and send code against a simulated keyboard that logs
 * its requests and can refuse them, fall silent or be unplugged. The fixture plans a configuration
 * with the expected read-back beside each assignment; tests send it, empty the working image,
 * fetch the configuration again and compare. Workspace, link, profile cache and keyboard belong to
 * the fixture and are new for each test, but the current default matrix lives outside it, so SetUp
 * installs the keyboard's and TearDown puts the built-in one back. SetUp ends by clearing the log,
 * so packet counts start at zero.
 */
#include "profiles/config_staging.h"

#include <gtest/gtest.h>

#include <chrono>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "config/key_map_page.h"
#include "config/send_configuration.h"
#include "device/active_profile_cache.h"
#include "device/device_conversations.h"
#include "device/keyboard_interfaces.h"
#include "device/sim/simulated_keyboard.h"
#include "files/tests/app_fixture.h"
#include "profiles/tests/profile_test_support.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FakeDialogs;
using testing::FakeWindow;
using testing::ReadAll;
using testing::RecordingMessages;

KeyAction Action(KeyActionType type, std::uint32_t value = 0, std::uint16_t aux = 0) {
  KeyAction a;
  a.SetType(type);
  a.value = value;
  a.aux = aux;
  return a;
}

MacroAction Step(std::uint32_t delay, KeyCode key, MacroKeyState state) {
  return {delay, key, static_cast<std::uint16_t>(state)};
}

// One planned assignment and what reading the keyboard gives back for it.
struct Planned {
  int record;
  KeyAction sent;
  std::optional<std::u16string> text;
  // The type and value expected back differ from what was sent where the keyboard does not hold
  // the assignment: a program launch comes back as Default with value 0.
  KeyActionType readType;
  std::uint32_t readValue;
};

// Counts how often it is asked to stop macros and answers with running. That answer decides
// whether LoadCurrentProfile shows its prompt, so a test can set up both cases.
class StopsMacros : public MacroActivityPort {
 public:
  bool StopMacroActivity() override {
    ++calls;
    return running;
  }
  bool running = false;
  int calls = 0;
};

// The program's view of a connected simulated keyboard, with its own user
// data folder and language file.
class StagingTest : public testing::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    testing::WriteBytes(ProgramFile("Lang0409.ini"), "[TEXT]\nMACRO_NEW_PREFIX=\"Macro \"\n");
    activeProfile.Reset();
    ASSERT_EQ(OpenKeyboardInterface(link.Device(), kCommandInterface), FindResult::Opened);
    link.SetConnected(true);
    // What the connection notice does: the keyboard's matrix becomes the program's.
    KeyMapPage matrix{};
    ASSERT_EQ(commands.ReadDefaultMatrix(matrix), result::Success);
    SetCurrentDefaultMatrix(matrix);
    ASSERT_TRUE(EnsureUserDataFolder());
    // Reading the matrix has left packets in the log; without this the exact counts in the tests
    // would be off.
    keyboard->ClearLog();
  }
  void TearDown() override {
    activeProfile.Reset();
    // A matrix left in place here would still be current when the next test in the same process
    // starts.
    SetCurrentDefaultMatrix(BuiltInDefaultMatrix());
    AppFixture::TearDown();
  }

  // Writes the simulated memory directly, without a packet, like a switch made on the keyboard
  // itself: neither the request count nor the program's profile cache notices it.
  void SetKeyboardProfile(std::uint8_t profile) {
    DeviceInfoBlock info = keyboard->DeviceInfo();
    info[device_info::ActiveProfile] = profile;
    keyboard->SetArea(sim::MemoryArea::DeviceInfo, info);
  }

  // Assignments of every type on profiles 0..2, at key positions of the
  // keyboard's matrix, and three macros, in the WorkingImage.
  std::vector<Planned> PlanConfiguration() {
    const KeyMapPage matrix = CurrentDefaultMatrix();
    std::vector<std::pair<int, KeyCode>> keys;  // slot, the key at that position
    for (int i = 0; i < kKeyPositionCount; ++i) {
      const KeyCode code = DecodeMatrixEntry(EntryAt(matrix, i));
      // Positions with code 0, and codes that have no slot or slot 0, are left out, so assignments
      // are planned only on keys that have a record of their own.
      if (const auto slot = KeySlotOfCode(code); code != 0 && slot && *slot != 0) keys.emplace_back(*slot, code);
    }
    std::vector<Planned> plan;
    for (int page = 0; page < kOnboardProfileCount; ++page) {
      // Picks the replacement when the key already is the wanted one, so that the planned record
      // is a real change: the key with code 0x1E gets 0x30, any other key gets 0x1E.
      const auto other = [&](KeyCode own, KeyCode wanted, KeyCode instead) { return own == wanted ? instead : wanted; };
      for (std::size_t i = 0; i < 12; ++i) {
        // Steps of 7, shifted by 13 for each page, spread the twelve assignments over the list:
        // page 0 takes entries 0, 7, 14 and so on to 77, page 1 starts at 13. The modulo wraps the
        // index when the matrix has fewer keys.
        const auto [slot, own] = keys[(i * 7 + static_cast<std::size_t>(page) * 13) % keys.size()];
        const int record = RecordNumber(page, slot);
        switch (i) {
          case 0: plan.push_back({record, Action(KeyActionType::Disabled), {}, KeyActionType::Disabled, 0}); break;
          case 1: {
            const KeyCode k = other(own, 0x1E, 0x30);  // A, else B
            plan.push_back({record, Action(KeyActionType::Key, k), {}, KeyActionType::Key, k});
            break;
          }
          case 2: {
            const KeyCode k = other(own, 29, 42);  // left Ctrl, else left Shift
            plan.push_back({record, Action(KeyActionType::Key, k), {}, KeyActionType::Key, k});
            break;
          }
          case 3: plan.push_back({record, Action(KeyActionType::Key, 370), {}, KeyActionType::Key, 370}); break;
          case 4: plan.push_back({record, Action(KeyActionType::Key, 354), {}, KeyActionType::Key, 354}); break;
          case 5: {
            // Page 0 plays macro 1 and page 2 macro 3, the ids given to the three macros below.
            // The aux of 5 is sent too, but ExpectReadBack does not compare it.
            const std::uint32_t id = static_cast<std::uint32_t>(page + 1);
            plan.push_back({record, Action(KeyActionType::PlayMacro, id, 5), {}, KeyActionType::PlayMacro, id});
            break;
          }
          case 6: plan.push_back({record, Action(KeyActionType::StopMacro), {}, KeyActionType::StopMacro, 0}); break;
          case 7: {
            // The pages get 3, 8 and 13, so a page that came back in another's place would show.
            const std::uint32_t media = static_cast<std::uint32_t>(3 + page * 5);
            plan.push_back({record, Action(KeyActionType::Media, media), {}, KeyActionType::Media, media});
            break;
          }
          case 8: {
            const std::uint32_t function = static_cast<std::uint32_t>(4 + page * 3);
            plan.push_back({record, Action(KeyActionType::Function, function), {}, KeyActionType::Function, function});
            break;
          }
          // Texts stay on the computer: the keyboard gets the key's own entry
          // for a program and nothing for a text block.
          case 9:
            plan.push_back({record, Action(KeyActionType::LaunchProgram), u"/usr/bin/xterm", KeyActionType::Default, 0});
            break;
          case 10:
            plan.push_back({record, Action(KeyActionType::TextBlock), u"hello", KeyActionType::Disabled, 0});
            break;
          // Reached by i == 11 only: an explicit Default record, which has to come back like one
          // that was never planned.
          default: plan.push_back({record, Action(KeyActionType::Default), {}, KeyActionType::Default, 0}); break;
        }
      }
    }
    const LockedImage working = workspace.Working();
    ConfigImage& image = *working;
    for (const Planned& p : plan) {
      image.keys[static_cast<std::size_t>(p.record)] = p.sent;
      // Records without a planned text get an empty optional, which also clears a text left there
      // before.
      image.texts[static_cast<std::size_t>(p.record)] = p.text;
    }
    MacroRecord first = NewMacroRecord(u"Greeting", 1);
    // The delays try out the cut to tens that ExpectReadBack allows for: 123 comes back as 120 and
    // 5 as 0, while 40000 and 0 stay as they are.
    for (const MacroAction& s : {Step(123, 0x1E, MacroKeyState::Press), Step(5, 0x1E, MacroKeyState::Release),
                                 Step(40000, 42, MacroKeyState::Press), Step(0, 42, MacroKeyState::Release)})
      first.actions[first.count++] = s;
    MacroRecord second = NewMacroRecord(u"Clicks", 2);
    second.cycles = 3;
    // The 19 comes back as 10, which tells cutting from rounding to the nearest ten.
    for (const MacroAction& s : {Step(10, 369, MacroKeyState::Press), Step(19, 369, MacroKeyState::Release),
                                 Step(30, 353, MacroKeyState::Press), Step(0, 290, MacroKeyState::Press)})
      second.actions[second.count++] = s;
    // A macro without actions still has to keep its place, name and cycles on the way to the
    // keyboard and back.
    MacroRecord third = NewMacroRecord(u"Empty", 3);
    third.cycles = 255;
    image.macros = {first, second, third};
    for (MacroRecord& m : image.macros) m.isNew = 0;
    return plan;
  }

  // Apply of all three profiles, with the keyboard's macro capacity.
  void SendWorkingImage() {
    RecordingMessages messages;
    ASSERT_EQ(SendConfiguration(workspace, commands, MacroCapacityBytes(keyboard->DeviceInfo()), messages, true), SendResult::Sent);
    EXPECT_TRUE(messages.shown.empty());
  }

  // The WorkingImage holds what the keyboard was sent, as it comes back.
  void ExpectReadBack(const std::vector<Planned>& plan, const MacroList& sentMacros) {
    const LockedImage working = workspace.Working();
    const ConfigImage& image = *working;
    // Goes through all records and not just the planned ones: the rest must be Default with value
    // 0, so an assignment that landed on the wrong key is caught twice, where it is missing and
    // where it turned up.
    for (int record = 0; record < kKeyRecordCount; ++record) {
      KeyActionType type = KeyActionType::Default;
      std::uint32_t value = 0;
      for (const Planned& p : plan)
        if (p.record == record) type = p.readType, value = p.readValue;
      const KeyAction& got = image.keys[static_cast<std::size_t>(record)];
      EXPECT_EQ(got.Type(), type) << "record " << record;
      EXPECT_EQ(got.value, value) << "record " << record;
      EXPECT_FALSE(image.texts[static_cast<std::size_t>(record)]) << "record " << record;
    }
    ASSERT_EQ(image.macros.size(), sentMacros.size());
    for (std::size_t m = 0; m < sentMacros.size(); ++m) {
      const MacroRecord& got = image.macros[m];
      const MacroRecord& sent = sentMacros[m];
      EXPECT_EQ(got.Name(), sent.Name());
      EXPECT_EQ(got.cycles, sent.cycles);
      // The id is expected from the macro's position, counted from 1, and not from the sent
      // record.
      EXPECT_EQ(got.id, m + 1);
      EXPECT_EQ(got.isNew, 0);
      // Asserted and not merely expected, because the loop below indexes both action lists by the
      // sent count.
      ASSERT_EQ(got.count, sent.count);
      for (std::size_t s = 0; s < sent.count; ++s) {
        EXPECT_EQ(got.actions[s].delay, sent.actions[s].delay / 10 * 10) << m << " " << s;
        EXPECT_EQ(got.actions[s].key, sent.actions[s].key) << m << " " << s;
        EXPECT_EQ(got.actions[s].state, sent.actions[s].state) << m << " " << s;
      }
    }
  }

  // Returns a copy made under the lock, so the list stays usable after the tests empty the working
  // image.
  MacroList WorkingMacros() {
    const LockedImage working = workspace.Working();
    return working->macros;
  }

  // The order of these members matters: backend is built from keyboard, link from backend,
  // commands from link, and access from commands and activeProfile, each needing the ones above
  // it.
  Workspace workspace;
  std::shared_ptr<sim::SimulatedKeyboard> keyboard = std::make_shared<sim::SimulatedKeyboard>();
  std::shared_ptr<HidBackend> backend = sim::MakeSimulatedBackend(keyboard);
  DeviceLink link{backend};
  DeviceCommands commands{link};
  ActiveProfileCache activeProfile;
  KeyboardAccess access{commands, activeProfile};
};

TEST_F(StagingTest, ConfigurationSentToTheKeyboardStagesBack) {
  const std::vector<Planned> plan = PlanConfiguration();
  const MacroList sent = WorkingMacros();
  SendWorkingImage();
  // Empties the working image, so that what ExpectReadBack sees later can only have come through
  // the keyboard and the stage file.
  FreeImage(workspace);

  ASSERT_TRUE(StageKeyboardConfig(access, SlotPath(0)));
  // Staging does not touch the WorkingImage.
  {
    const LockedImage working = workspace.Working();
    EXPECT_TRUE(working->macros.empty());
  }
  const Bytes staged = ReadAll(SlotPath(0));
  ASSERT_EQ(staged.size(), 32832u + 3 * 16512u);  // no string area
  // Byte 14 is the low byte of the header's macro count.
  EXPECT_EQ(staged[14], 3);
  ASSERT_TRUE(LoadImage(workspace, SlotPath(0)));
  ExpectReadBack(plan, sent);
  // Page 3 is never read from the keyboard.
  const LockedImage working = workspace.Working();
  for (int slot = 0; slot < kKeySlotsPerPage; ++slot) EXPECT_EQ(working->Record(3, slot), KeyAction{});
}

TEST_F(StagingTest, LoadCurrentProfileInstallsTheKeyboardsConfiguration) {
  const std::vector<Planned> plan = PlanConfiguration();
  const MacroList sent = WorkingMacros();
  SendWorkingImage();
  // A profile other than 0 shows that the active profile is really asked for: the cache has to
  // hold 2 afterwards.
  SetKeyboardProfile(2);
  CreateEmptyImage(workspace);

  RecordingMessages messages;
  FakeWindow window{workspace};
  StopsMacros macros;
  macros.running = true;
  // Marked as changed beforehand, so that the cleared state checked below is the work of the load.
  workspace.MarkChanged();
  ASSERT_TRUE(LoadCurrentProfile(workspace, access, {messages, window, &macros}, false));
  ExpectReadBack(plan, sent);
  EXPECT_EQ(macros.calls, 1);
  EXPECT_EQ(messages.shown, std::vector<std::string>{"PROFILE_LOAD_PROMPT"});
  EXPECT_EQ(window.redraws, 1);
  // The window records whether a redraw came without the working image's lock; the load has to
  // hold it while the picture is drawn.
  EXPECT_FALSE(window.redrawnUnlocked);
  EXPECT_FALSE(workspace.ConfigurationChanged());
  EXPECT_EQ(activeProfile.Get(), 2);
  // The stage file holds the same configuration.
  ASSERT_TRUE(fs::exists(SlotPath(2)));
  // The slots share one stage file: both paths name $Profile0, whichever profile is active.
  EXPECT_EQ(SlotPath(2), SlotPath(0));
  EXPECT_EQ(SlotPath(0), paths_.userDataDir / "$Profile0");
  // Without emptying the image first, the comparison would pass on what the load left in memory
  // and say nothing about the file.
  CreateEmptyImage(workspace);
  ASSERT_TRUE(LoadImage(workspace, SlotPath(2)));
  ExpectReadBack(plan, sent);

  // Quiet: the changed state is left alone; no macro running: no prompt.
  macros.running = false;
  workspace.MarkChanged();
  ASSERT_TRUE(LoadCurrentProfile(workspace, access, {messages, window, &macros}, true));
  EXPECT_TRUE(workspace.ConfigurationChanged());
  EXPECT_EQ(messages.shown.size(), 1u);
}

// The reload at connection: the connection notice has just read the device
// information, so the active profile is known; the reload reads the three
// pages and the macro area, each once, and nothing else.
TEST_F(StagingTest, LoadCurrentProfileReadsEachAreaOnce) {
  const std::vector<Planned> plan = PlanConfiguration();
  const MacroList sent = WorkingMacros();
  SendWorkingImage();
  // The size is taken from the header of the macro area that the keyboard now holds, since the
  // number of read requests depends on what was sent.
  const std::size_t areaBytes = MacroAreaStatedSize(
      std::span<const std::uint8_t, kMacroAreaHeaderSize>(keyboard->Area(sim::MemoryArea::Macro).data(),
                                                          kMacroAreaHeaderSize));
  CreateEmptyImage(workspace);
  for (const bool profileKnown : {false, true}) {
    SCOPED_TRACE(profileKnown ? "active profile known" : "active profile asked");
    // The round before has left the profile in the cache, so each round starts by forgetting it.
    activeProfile.Reset();
    if (profileKnown) activeProfile.Set(0);
    keyboard->ClearLog();
    RecordingMessages messages;
    FakeWindow window{workspace};
    ASSERT_TRUE(LoadCurrentProfile(workspace, access, {messages, window}, false));
    ExpectReadBack(plan, sent);
    // Command code -> requests: ReadDeviceInfo 3, ReadKeyMap 7, ReadMacroArea 9.
    std::map<int, std::size_t> reads;
    for (const auto& p : keyboard->ReceivedPackets()) ++reads[p.bytes[packet::Command]];
    // Three pages take 7 requests each, 21 in all. The macro area's size is divided by the payload
    // size and rounded up, so a single byte past a full payload costs one more request.
    std::map<int, std::size_t> expected = {{7, 3u * 7u}, {9, (areaBytes + kPayloadSize - 1) / kPayloadSize}};
    // An unknown profile costs exactly one read of the device information.
    if (!profileKnown) expected[3] = 1;
    EXPECT_EQ(reads, expected);
  }
}

TEST_F(StagingTest, UnreadableKeyboardGivesAnEmptyConfiguration) {
  // Fills the working image first, so that its being empty at the end is the result of the failed
  // load.
  PlanConfiguration();
  RecordingMessages messages;
  FakeWindow window{workspace};
  keyboard->Unplug();
  EXPECT_FALSE(StageKeyboardConfig(access, SlotPath(0)));
  EXPECT_FALSE(fs::exists(SlotPath(0)));
  workspace.MarkChanged();
  // A failed load still installs an empty configuration, redraws the window and clears the changed
  // state; only the return value tells the caller that the keyboard was not read.
  EXPECT_FALSE(LoadCurrentProfile(workspace, access, {messages, window}, false));
  EXPECT_EQ(window.redraws, 1);
  EXPECT_FALSE(workspace.ConfigurationChanged());
  const LockedImage working = workspace.Working();
  EXPECT_TRUE(working->macros.empty());
  EXPECT_EQ(working->TextTotal(), 0u);
  EXPECT_EQ(working->Record(0, 256).aux, 0x0301);
  EXPECT_EQ(activeProfile.Get(), -1);
}

TEST_F(StagingTest, KeyboardReadFailingHalfWayStagesNothing) {
  // ReadDeviceInfo, then the second key-map page is refused.
  keyboard->AnswerWithStatus(1 + 7 + 3, sim::kStatusRefused);
  // The refused request is number 11: one for the device information, seven for the first page,
  // then the third of the second page. The pages already read must not end up in a file.
  EXPECT_FALSE(StageKeyboardConfig(access, SlotPath(0)));
  EXPECT_FALSE(fs::exists(SlotPath(0)));
  // Only one request is refused, so a second try has to succeed: the failed one leaves nothing
  // behind that stands in its way.
  EXPECT_TRUE(StageKeyboardConfig(access, SlotPath(0)));
}

TEST_F(StagingTest, StageFileThatCannotBeWrittenKeepsTheKeyboardsConfiguration) {
  // The user data folder's place is taken by a file: nothing can be written there.
  fs::remove_all(paths_.userDataDir);
  testing::WriteBytes(paths_.userDataDir, "in the way");
  const std::vector<Planned> plan = PlanConfiguration();
  const MacroList sent = WorkingMacros();
  SendWorkingImage();
  CreateEmptyImage(workspace);
  RecordingMessages messages;
  FakeWindow window{workspace};
  // Loading succeeds once the configuration is in the working image; a stage file that cannot be
  // written does not undo that. For StageKeyboardConfig, called last, the file is the whole
  // result, so the same obstacle makes it fail.
  EXPECT_TRUE(LoadCurrentProfile(workspace, access, {messages, window}, false));
  ExpectReadBack(plan, sent);
  EXPECT_FALSE(StageKeyboardConfig(access, SlotPath(0)));
}

TEST_F(StagingTest, ActiveProfileIsCachedUntilReset) {
  SetKeyboardProfile(2);
  EXPECT_EQ(GetActiveProfile(access), 2);
  EXPECT_EQ(keyboard->PacketCount(), 1u);
  // Changes the keyboard behind the cache's back: the next answer is still 2 and costs no packet,
  // until Reset forces a new read.
  SetKeyboardProfile(1);
  EXPECT_EQ(GetActiveProfile(access), 2);  // from the cache
  EXPECT_EQ(keyboard->PacketCount(), 1u);
  activeProfile.Reset();
  EXPECT_EQ(GetActiveProfile(access), 1);
  EXPECT_EQ(keyboard->PacketCount(), 2u);

  // A successful set also fills the cache, so asking afterwards sends nothing.
  EXPECT_EQ(SetActiveProfile(access, 0), result::Success);
  EXPECT_EQ(keyboard->DeviceInfo()[device_info::ActiveProfile], 0);
  const std::size_t afterSet = keyboard->PacketCount();
  EXPECT_EQ(GetActiveProfile(access), 0);
  EXPECT_EQ(keyboard->PacketCount(), afterSet);
  // The rest of the info block goes back as it was read.
  DeviceInfoBlock expected = keyboard->DeviceInfo();
  EXPECT_EQ(SetActiveProfile(access, 2), result::Success);
  expected[device_info::ActiveProfile] = 2;
  EXPECT_EQ(keyboard->DeviceInfo(), expected);

  // Out of range: nothing sent, the cache kept.
  const std::size_t before = keyboard->PacketCount();
  EXPECT_EQ(SetActiveProfile(access, 3), result::PageOutOfRange);
  EXPECT_EQ(SetActiveProfile(access, -1), result::PageOutOfRange);
  EXPECT_EQ(keyboard->PacketCount(), before);
  EXPECT_EQ(GetActiveProfile(access), 2);

  // A refused write leaves the profile unknown, to be read again.
  keyboard->AnswerWithStatus(2, sim::kStatusRefused);
  // Setting the profile reads the info block and then writes it back, so refusing the second
  // request hits the write. The keyboard is still on profile 2, which the read after it confirms.
  EXPECT_EQ(SetActiveProfile(access, 1), result::RefusedFF);
  EXPECT_EQ(activeProfile.Get(), -1);
  EXPECT_EQ(GetActiveProfile(access), 2);

  activeProfile.Reset();
  keyboard->Unplug();
  EXPECT_EQ(GetActiveProfile(access), -1);
}

TEST_F(StagingTest, SaveStageWritesOnlyAnExistingStageFile) {
  PlanConfiguration();
  // SaveStage does not create the stage file, so one has to be made with CreateEmptyProfile before
  // anything is saved.
  EXPECT_EQ(SaveStage(workspace), StageSave::NoStageFile);
  EXPECT_FALSE(fs::exists(SlotPath(0)));
  ASSERT_TRUE(CreateEmptyProfile(SlotPath(0)));
  EXPECT_EQ(SaveStage(workspace), StageSave::Saved);
  const Bytes staged = ReadAll(SlotPath(0));
  EXPECT_EQ(staged[14], 3);
  // The texts now follow the macros, as the image comes from the plan and not from the keyboard:
  // "hello" with its terminator alone takes 6 units, 12 bytes.
  EXPECT_GT(staged.size(), 32832u + 3 * 16512u);  // with the texts
}

TEST_F(StagingTest, SaveStageTellsAStageFileItCouldNotWrite) {
  // A folder where the stage file should be: there, but no file replaces it.
  PlanConfiguration();
  // The path exists, so the answer is not NoStageFile, but a folder cannot be replaced by a file;
  // the failed save has to leave it in place.
  ASSERT_TRUE(fs::create_directories(SlotPath(0)));
  EXPECT_EQ(SaveStage(workspace), StageSave::NotWritten);
  EXPECT_TRUE(fs::is_directory(SlotPath(0)));
}

TEST_F(StagingTest, BackupSavesTheWorkingImageToTheChosenFile) {
  PlanConfiguration();
  FakeDialogs dialogs;
  // No file has been chosen in the fake dialog yet, which stands for the user cancelling.
  EXPECT_FALSE(BackupConfiguration(workspace, dialogs));  // cancelled
  dialogs.chosen = root_ / "backup.fwc";
  ASSERT_TRUE(BackupConfiguration(workspace, dialogs));
  auto expected = std::make_unique<ConfigImage>();
  {
    const LockedImage working = workspace.Working();
    *expected = *working;
  }
  // SerializeProfile sets the text offsets in the image it is given, so it works on a copy and
  // leaves the workspace alone.
  EXPECT_EQ(ReadAll(root_ / "backup.fwc"), SerializeProfile(*expected));
  EXPECT_EQ(keyboard->PacketCount(), 0u);
}

TEST_F(StagingTest, RestoreMakesTheFileTheConfigurationOfAllProfiles) {
  const std::vector<Planned> plan = PlanConfiguration();
  const MacroList macros = WorkingMacros();
  ASSERT_TRUE(SaveImage(workspace, root_ / "saved.fwc"));
  // Copied after SaveImage and not before: saving points the text records' values at their texts,
  // and the keys loaded from the file carry those same offsets.
  auto saved = std::make_unique<ConfigImage>();
  {
    const LockedImage working = workspace.Working();
    *saved = *working;
  }
  CreateEmptyImage(workspace);
  // The restore saves its stage through SaveStage, which skips a missing file; without this one
  // there would be nothing to compare below.
  ASSERT_TRUE(CreateEmptyProfile(SlotPath(0)));

  RecordingMessages messages;
  FakeWindow window{workspace};
  FakeDialogs dialogs;
  dialogs.chosen = root_ / "saved.fwc";
  const std::size_t capacity = MacroCapacityBytes(keyboard->DeviceInfo());
  workspace.MarkChanged();
  ASSERT_TRUE(RestoreConfiguration(workspace, commands, capacity, {messages, window, dialogs}));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(window.redraws, 1);
  EXPECT_FALSE(window.redrawnUnlocked);
  EXPECT_FALSE(workspace.ConfigurationChanged());
  {
    const LockedImage working = workspace.Working();
    EXPECT_TRUE(working->keys == saved->keys);
    EXPECT_TRUE(working->texts == saved->texts);
    // Only the number of macros is compared here; their contents are checked at the end, after the
    // trip through the keyboard.
    EXPECT_EQ(working->macros.size(), saved->macros.size());
  }
  EXPECT_EQ(ReadAll(SlotPath(0)), ReadAll(root_ / "saved.fwc"));  // the stage file was saved
  // The keyboard holds the file's configuration on all three profiles.
  ASSERT_TRUE(StageKeyboardConfig(access, root_ / "read.fwc"));
  ASSERT_TRUE(LoadImage(workspace, root_ / "read.fwc"));
  ExpectReadBack(plan, macros);
}

// The keyboard unplugged at each exchange of a restore (and of an Apply) in turn, and
// separately falling silent at each: every run ends within its timeouts, the
// user is told once, the stage file is the old or the new one and never half
// of either, and the configuration stays changed so that Apply can send again.
TEST_F(StagingTest, ApplyAndRestoreSurviveTheKeyboardFailingAtAnyExchange) {
  using Clock = std::chrono::steady_clock;
  // Short timeouts keep the sweep bearable, since each exchange is made to fail in four runs: a
  // restore and an apply, unplugged and silent. The time limits below use the same 50 and 5.
  link.SetTimeouts(50, 5);
  PlanConfiguration();
  ASSERT_TRUE(SaveImage(workspace, root_ / "saved.fwc"));
  const Bytes restored = ReadAll(root_ / "saved.fwc");
  CreateEmptyImage(workspace);
  ASSERT_TRUE(CreateEmptyProfile(SlotPath(0)));
  const Bytes old = ReadAll(SlotPath(0));
  const std::size_t capacity = MacroCapacityBytes(keyboard->DeviceInfo());

  const auto restore = [&](RecordingMessages& messages, FakeWindow& window) {
    FakeDialogs dialogs;
    dialogs.chosen = root_ / "saved.fwc";
    return RestoreConfiguration(workspace, commands, capacity, {messages, window, dialogs});
  };
  // How many exchanges a whole restore takes.
  std::size_t exchanges = 0;
  {
    RecordingMessages messages;
    FakeWindow window{workspace};
    ASSERT_TRUE(restore(messages, window));
    // Nothing was sent between SetUp and this restore, so the count is the restore's alone. It
    // becomes the upper end of k, and the check below makes sure that the sweep covers a real
    // transfer.
    exchanges = keyboard->PacketCount();
    ASSERT_GT(exchanges, 20u);
  }

  enum class Fault { Unplugged, Silent };
  for (const Fault fault : {Fault::Unplugged, Fault::Silent}) {
    for (std::size_t k = 1; k <= exchanges; ++k) {
      SCOPED_TRACE((fault == Fault::Unplugged ? "unplugged at exchange " : "silent from exchange ") +
                   std::to_string(k));
      // The round before has left the keyboard unplugged or silent, so it is plugged in and its
      // interface opened again.
      keyboard->Plug();
      ASSERT_EQ(OpenKeyboardInterface(link.Device(), kCommandInterface), FindResult::Opened);
      // A failed restore may already have replaced the stage file, since it is saved before the
      // send starts; each round therefore begins with the old bytes.
      testing::WriteAll(SlotPath(0), old);
      keyboard->ClearLog();
      if (fault == Fault::Unplugged) {
        keyboard->UnplugAtRequest(static_cast<int>(k));
      } else {
        keyboard->GoSilentAtRequest(static_cast<int>(k));
      }
      RecordingMessages messages;
      FakeWindow window{workspace};
      const auto start = Clock::now();
      EXPECT_FALSE(restore(messages, window));
      // Every exchange gives up within 4 attempts of a write and a read.
      EXPECT_LT(Clock::now() - start, exchanges * std::chrono::milliseconds(4 * (50 + 5)) + std::chrono::seconds(2));
      EXPECT_EQ(messages.shown, std::vector<std::string>{"MAIN_NO_DEVICE_PROMPT"});
      EXPECT_TRUE(workspace.ConfigurationChanged());
      const Bytes stage = ReadAll(SlotPath(0));
      EXPECT_TRUE(stage == old || stage == restored);

      // Apply of what was restored, failing at the same exchange: it ends
      // in time and fails, and leaves telling the user to its caller.
      keyboard->Plug();
      ASSERT_EQ(OpenKeyboardInterface(link.Device(), kCommandInterface), FindResult::Opened);
      keyboard->ClearLog();
      if (fault == Fault::Unplugged) {
        keyboard->UnplugAtRequest(static_cast<int>(k));
      } else {
        keyboard->GoSilentAtRequest(static_cast<int>(k));
      }
      RecordingMessages applyMessages;
      const auto applyStart = Clock::now();
      // The range of k was measured on a restore, so this also needs an apply to make at least as
      // many exchanges; a shorter one would succeed at the last values of k.
      EXPECT_EQ(SendConfiguration(workspace, commands, capacity, applyMessages, true), SendResult::KeyboardFailed);
      EXPECT_TRUE(workspace.ConfigurationChanged());
      EXPECT_LT(Clock::now() - applyStart,
                exchanges * std::chrono::milliseconds(4 * (50 + 5)) + std::chrono::seconds(2));
      EXPECT_TRUE(applyMessages.shown.empty());
    }
  }
}

TEST_F(StagingTest, RestoreOfABadFileChangesNothing) {
  // Each case starts from a valid empty profile and changes one thing. Where header bytes change
  // the checksum is put right, as otherwise BadChecksum could hide the fault that is meant.
  const auto bad = [](std::function<void(Bytes&)> change) {
    Bytes bytes = EmptyProfileBytes();
    change(bytes);
    return bytes;
  };
  // A header fault brings two messages, the format error and then the general one. A file of 1000
  // bytes is refused by its size before its header is looked at, so only the general one appears.
  const struct {
    const char* what;
    Bytes bytes;
    std::vector<std::string> shown;
  } cases[] = {
      {"flag 2", bad([](Bytes& b) { b[30] = 2; testing::FixChecksum(b); }),
       {"PROFILE_FORMAT_ERROR", "MAIN_PROMPT_INPORT"}},
      {"too small", bad([](Bytes& b) { b.resize(1000); }), {"MAIN_PROMPT_INPORT"}},
      {"valid header, macro missing", bad([](Bytes& b) {
         // The header names one macro and a matching total of 49344 bytes, but the file ends after
         // the main block. Validation compares the header with itself and passes it; loading then
         // finds the file too short, before the working image is touched.
         testing::Put16(b, 14, 1);
         testing::Put32(b, 8, 32832 + 16512);
         testing::FixChecksum(b);
       }),
       {"MAIN_PROMPT_INPORT"}},
  };
  PlanConfiguration();
  workspace.MarkChanged();
  auto before = std::make_unique<ConfigImage>();
  {
    const LockedImage working = workspace.Working();
    *before = *working;
  }
  for (const auto& c : cases) {
    testing::WriteAll(root_ / "bad.fwc", c.bytes);
    RecordingMessages messages;
    FakeWindow window{workspace};
    FakeDialogs dialogs;
    dialogs.chosen = root_ / "bad.fwc";
    EXPECT_FALSE(RestoreConfiguration(workspace, commands, 8192, {messages, window, dialogs})) << c.what;
    EXPECT_EQ(messages.shown, c.shown) << c.what;
    EXPECT_EQ(window.redraws, 0) << c.what;
    EXPECT_TRUE(workspace.ConfigurationChanged()) << c.what;
    // The file is refused before the send begins, so the keyboard must not have seen a single
    // packet. The capacity of 8192 plays no part for the same reason.
    EXPECT_EQ(keyboard->PacketCount(), 0u) << c.what;
    const LockedImage working = workspace.Working();
    EXPECT_TRUE(working->keys == before->keys) << c.what;
    EXPECT_EQ(working->macros.size(), 3u) << c.what;
  }
  RecordingMessages messages;
  FakeWindow window{workspace};
  FakeDialogs cancelled;
  // A cancelled dialog ends the restore before a file is looked at, so there is nothing to tell
  // the user.
  EXPECT_FALSE(RestoreConfiguration(workspace, commands, 8192, {messages, window, cancelled}));
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace tolvaren
