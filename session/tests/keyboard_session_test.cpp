// The keyboard session against the simulated keyboard, without any widget:
// each intent is checked by what the keyboard holds afterwards.
#include "session/keyboard_session.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/key_map_page.h"
#include "config/lighting_model.h"
#include "config/lighting_view.h"
#include "device/sim/simulated_keyboard.h"
#include "files/paths.h"
#include "files/tests/app_fixture.h"
#include "files/text_keys.h"
#include "profiles/factory_copy.h"
#include "profiles/pending_send.h"

namespace tolvaren {
namespace {

using namespace std::chrono_literals;

// The user interface's event loop, run by the test on its own thread.
class PumpedUi final : public UiQueue {
 public:
  void Post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
  }
  // Runs posted tasks until done() holds; false after ten seconds without it.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }
  // Runs what is queued now (what a session that is about to go posted).
  void Flush() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

struct Finished {
  SessionIntent intent;
  SessionOutcome outcome;
};

class RecordingPort final : public SessionPort {
 public:
  void ShowText(std::string_view textKey) override { texts.emplace_back(textKey); }
  bool AskYesNo(std::string_view questionKey) override {
    questions.emplace_back(questionKey);
    return answer;
  }
  void ConnectionChanged(bool connected) override { connections.push_back(connected); }
  void IntentFinished(SessionIntent intent, SessionOutcome outcome) override { finished.push_back({intent, outcome}); }
  void ConfigurationLoaded() override { ++loads; }
  void PendingSendFound(const PendingSend& found) override { pending.push_back(found.scope); }

  int Count(SessionIntent intent) const {
    int n = 0;
    for (const Finished& f : finished) n += f.intent == intent;
    return n;
  }
  SessionOutcome Last(SessionIntent intent) const {
    for (auto it = finished.rbegin(); it != finished.rend(); ++it)
      if (it->intent == intent) return it->outcome;
    return SessionOutcome::Queued;
  }

  bool answer = false;
  std::vector<std::string> texts;
  std::vector<std::string> questions;
  std::vector<bool> connections;
  std::vector<Finished> finished;
  std::vector<PendingScope> pending;
  int loads = 0;
};

KeyAction Disabled() {
  KeyAction a;
  a.SetType(KeyActionType::Disabled);
  return a;
}

// A slot of a key the keyboard's matrix has.
int SomeKeySlot() {
  const KeyMapPage matrix = CurrentDefaultMatrix();
  for (int i = 0; i < kKeyPositionCount; ++i) {
    const KeyCode code = DecodeMatrixEntry(EntryAt(matrix, i));
    if (const auto slot = KeySlotOfCode(code); code != 0 && slot && *slot > 0) return *slot;
  }
  return 1;
}

class SessionTest : public testing::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(EnsureUserDataFolder());
  }
  void TearDown() override {
    SetCurrentDefaultMatrix(BuiltInDefaultMatrix());
    AppFixture::TearDown();
  }

  // A waiting session on the keyboard, connected and with its connection state read.
  std::unique_ptr<KeyboardSession> Waiting(RecordingPort& port) {
    auto session = std::make_unique<KeyboardSession>(KeyboardSession::Caller::Waiting, backend, port);
    EXPECT_EQ(session->Connect(), FindResult::Opened);
    EXPECT_TRUE(session->ReadConnectionState());
    return session;
  }
  // An asynchronous session whose presence threads have met the keyboard and
  // whose connection reload has ended.
  std::unique_ptr<KeyboardSession> Asynchronous(RecordingPort& port) {
    auto session = std::make_unique<KeyboardSession>(KeyboardSession::Caller::Asynchronous, backend, port, &ui);
    session->StartPresence();
    EXPECT_TRUE(ui.RunUntil([&] { return port.Count(SessionIntent::Reload) == 1; }));
    return session;
  }

  // What the keyboard holds, read by a program of its own.
  ConfigImage KeyboardImage() {
    RecordingPort port;
    KeyboardSession reader(KeyboardSession::Caller::Waiting, backend, port);
    EXPECT_EQ(reader.Connect(), FindResult::Opened);
    EXPECT_TRUE(reader.ReadDefaultMatrix());
    ActiveProfileCache active;
    ConfigImage image;
    EXPECT_TRUE(ReadKeyboardImage({reader.Commands(), active}, image));
    return image;
  }
  int KeyboardActiveProfile() const { return keyboard->DeviceInfo()[device_info::ActiveProfile]; }
  std::uint8_t KeyboardReportRate(int profile) const {
    return keyboard->Area(sim::MemoryArea::ProfileParams)[RecordAddress(profile, lighting_record::ReportRate)];
  }
  void EditWorking(KeyboardSession& session, int page, int slot) {
    {
      const LockedImage working = session.Configuration().Working();
      working->Record(page, slot) = Disabled();
    }
    session.Configuration().MarkChanged();
  }

  std::shared_ptr<sim::SimulatedKeyboard> keyboard = std::make_shared<sim::SimulatedKeyboard>();
  std::shared_ptr<HidBackend> backend = sim::MakeSimulatedBackend(keyboard);
  PumpedUi ui;
};

TEST_F(SessionTest, ApplySendsTheActiveProfileOnlyWhenSomethingChanged) {
  RecordingPort port;
  auto session = Waiting(port);
  const int slot = SomeKeySlot();
  keyboard->ClearLog();
  EXPECT_EQ(session->Apply(), SessionOutcome::Refused);
  EXPECT_TRUE(keyboard->ReceivedPackets().empty());

  EditWorking(*session, 0, slot);
  EXPECT_EQ(session->Apply(), SessionOutcome::Done);
  EXPECT_EQ(KeyboardImage().Record(0, slot).Type(), KeyActionType::Disabled);
  // Sent, but without a stage file to save it in it still counts as unsent.
  EXPECT_TRUE(session->Configuration().ConfigurationChanged());
  ASSERT_TRUE(CreateEmptyProfile(SlotPath(0)));
  EXPECT_EQ(session->Apply(), SessionOutcome::Done);
  EXPECT_FALSE(session->Configuration().ConfigurationChanged());
}

TEST_F(SessionTest, ApplyOnTheJobQueueReportsItsEnd) {
  RecordingPort port;
  auto session = Asynchronous(port);
  const int slot = SomeKeySlot();
  EditWorking(*session, session->ActivePage(), slot);
  EXPECT_EQ(session->Apply(), SessionOutcome::Queued);
  ASSERT_TRUE(ui.RunUntil([&] { return port.Count(SessionIntent::Apply) == 1; }));
  EXPECT_EQ(port.Last(SessionIntent::Apply), SessionOutcome::Done);
  EXPECT_FALSE(session->Configuration().ConfigurationChanged());
  EXPECT_EQ(KeyboardImage().Record(session->ActivePage(), slot).Type(), KeyActionType::Disabled);
}

TEST_F(SessionTest, RestorePutsTheFileOnAllThreeProfiles) {
  RecordingPort port;
  auto session = Waiting(port);
  const int slot = SomeKeySlot();
  const auto file = UserDataFolder() / "restore me.fwc";
  {
    Workspace other;
    {
      const LockedImage working = other.Working();
      for (int page = 0; page < kOnboardProfileCount; ++page) working->Record(page, slot) = Disabled();
    }
    ASSERT_TRUE(SaveImage(other, file));
  }
  EXPECT_EQ(session->RestoreFile(file), SessionOutcome::Done);
  const ConfigImage held = KeyboardImage();
  for (int page = 0; page < kOnboardProfileCount; ++page)
    EXPECT_EQ(held.Record(page, slot).Type(), KeyActionType::Disabled) << "profile " << page;
  EXPECT_GE(port.loads, 1);
}

TEST_F(SessionTest, RestoreOfARefusedFileSendsNothing) {
  RecordingPort port;
  auto session = Asynchronous(port);
  const auto file = UserDataFolder() / "broken.fwc";
  testing::WriteBytes(file, "not a profile file at all, but long enough to be looked at " + std::string(600, 'x'));
  keyboard->ClearLog();
  EXPECT_EQ(session->RestoreFile(file), SessionOutcome::Refused);
  EXPECT_TRUE(keyboard->ReceivedPackets().empty());
  EXPECT_NE(std::find(port.texts.begin(), port.texts.end(), text::kProfileFileNotLoaded.key), port.texts.end());
}

// Unsent changes before a switch: Yes sends them first, No drops them; the
// keyboard switches either way.
TEST_F(SessionTest, SwitchWithUnsentChangesAsksFirst) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    keyboard = std::make_shared<sim::SimulatedKeyboard>();  // each case on a fresh keyboard
    backend = sim::MakeSimulatedBackend(keyboard);
    RecordingPort port;
    port.answer = yes;
    auto session = Waiting(port);
    ASSERT_TRUE(CreateEmptyProfile(SlotPath(0)));
    const int slot = SomeKeySlot();
    const KeyActionType before = KeyboardImage().Record(0, slot).Type();
    ASSERT_NE(before, KeyActionType::Disabled);
    EditWorking(*session, session->ActivePage(), slot);

    EXPECT_EQ(session->SwitchProfile(2), SessionOutcome::Done);
    EXPECT_EQ(port.questions, std::vector<std::string>{std::string(text::kApplyBeforeSwitchConfirm.key)});
    EXPECT_EQ(KeyboardActiveProfile(), 2);
    EXPECT_EQ(KeyboardImage().Record(0, slot).Type(), yes ? KeyActionType::Disabled : before);
    EXPECT_FALSE(session->Configuration().ConfigurationChanged());
  }
}

TEST_F(SessionTest, SwitchIsRefusedWhileTheKeyEditorIsOpen) {
  RecordingPort port;
  auto session = Waiting(port);
  keyboard->ClearLog();
  EXPECT_EQ(session->SwitchProfile(1, {.keyEditorOpen = true, .otherUnsentChanges = false, .nothingUnsent = {}}), SessionOutcome::Refused);
  EXPECT_TRUE(keyboard->ReceivedPackets().empty());
  EXPECT_EQ(port.texts, std::vector<std::string>{std::string(text::kCloseKeyEditorBeforeSwitch.key)});
  EXPECT_EQ(KeyboardActiveProfile(), 0);
}

TEST_F(SessionTest, ReportRateGoesToTheLightingProfilesRecord) {
  RecordingPort port;
  auto session = Asynchronous(port);
  session->SetLightingProfile(1);
  EXPECT_EQ(session->SetReportRate(2), SessionOutcome::Queued);
  ASSERT_TRUE(ui.RunUntil([&] { return port.Count(SessionIntent::ReportRate) == 1; }));
  EXPECT_EQ(port.Last(SessionIntent::ReportRate), SessionOutcome::Done);
  EXPECT_EQ(KeyboardReportRate(1), 2);
  EXPECT_EQ(session->ReportRate(1), 2);
  EXPECT_EQ(KeyboardReportRate(0), 0);
  for (const int bad : {-1, kMaxReportRate + 1}) EXPECT_EQ(session->SetReportRate(bad), SessionOutcome::Refused);
}

// A lighting write goes to the keyboard at once for a waiting caller, and on
// the job queue for an asynchronous one.
TEST_F(SessionTest, LightingWritesReachTheProfilesRecord) {
  NoLightingView view;
  {
    RecordingPort port;
    auto session = Waiting(port);
    LightingController& lighting = session->Lighting(view, 0);
    lighting.SetProfile(1);
    EXPECT_EQ(lighting.SetBrightness(2), result::Success);
    EXPECT_EQ(keyboard->Area(sim::MemoryArea::ProfileParams)[RecordAddress(1, lighting_record::Brightness)], 2);
  }
  RecordingPort port;
  auto session = Asynchronous(port);
  LightingController& lighting = session->Lighting(view, 0);
  lighting.SetProfile(2);
  lighting.SetBrightness(1);
  ASSERT_TRUE(ui.RunUntil([&] { return port.Count(SessionIntent::Lighting) == 1; }));
  EXPECT_EQ(port.Last(SessionIntent::Lighting), SessionOutcome::Done);
  EXPECT_EQ(keyboard->Area(sim::MemoryArea::ProfileParams)[RecordAddress(2, lighting_record::Brightness)], 1);
  EXPECT_EQ(keyboard->Area(sim::MemoryArea::ProfileParams)[RecordAddress(1, lighting_record::Brightness)], 2);
}

// A caller that answers whoever asked (the session bus) hears once how the
// conversations started inside Track ended, after the last of them, while
// the window's own intents queued before and after go on beside; a refusal
// is told at once, and the texts that word an outcome are left to it.
TEST_F(SessionTest, TrackTellsHowTheConversationsItStartedEnded) {
  RecordingPort port;
  auto session = Asynchronous(port);
  NoLightingView view;
  LightingController& lighting = session->Lighting(view, 0);
  lighting.SetProfile(1);
  keyboard->SetReplyLatency(5ms);
  std::vector<SessionOutcome> told;
  const auto tell = [&](SessionOutcome outcome) { told.push_back(outcome); };
  const auto params = [&] { return keyboard->Area(sim::MemoryArea::ProfileParams); };

  session->SetLightingProfile(0);
  EXPECT_EQ(session->SetReportRate(2), SessionOutcome::Queued);  // the window's, before
  std::array<std::uint8_t, 2> heldWhenTold{};
  session->Track(
      [&] {
        lighting.SetBrightness(1);
        lighting.SetSpeedSliderPosition(0);  // speed 4
        return SessionOutcome::Done;
      },
      [&](SessionOutcome outcome) {
        tell(outcome);
        heldWhenTold = {params()[RecordAddress(1, lighting_record::Brightness)],
                        params()[RecordAddress(1, lighting_record::Speed)]};
      });
  EXPECT_EQ(session->SetReportRate(3), SessionOutcome::Queued);  // the window's, after
  EXPECT_TRUE(told.empty());
  ASSERT_TRUE(ui.RunUntil([&] { return port.Count(SessionIntent::ReportRate) == 2; }));
  ASSERT_EQ(told, std::vector<SessionOutcome>{SessionOutcome::Done});
  EXPECT_EQ(heldWhenTold, (std::array<std::uint8_t, 2>{1, 4}));
  EXPECT_EQ(port.Count(SessionIntent::Lighting), 2);

  // Refused before anything was queued: told at once.
  told.clear();
  session->Track([&] { return session->Apply(); }, tell);
  EXPECT_EQ(told, std::vector<SessionOutcome>{SessionOutcome::Refused});

  // A restore the keyboard does not keep: NotKept, and the window is not told.
  const auto file = UserDataFolder() / "spoilt.fwc";
  {
    Workspace other;
    {
      const LockedImage working = other.Working();
      working->Record(0, SomeKeySlot()) = Disabled();
    }
    ASSERT_TRUE(SaveImage(other, file));
  }
  told.clear();
  port.texts.clear();
  keyboard->SpoilWrite(DeviceCommand::WriteKeyMap, 1, sim::WriteFault::Corrupt);
  session->Track([&] { return session->RestoreFile(file); }, tell);
  ASSERT_TRUE(ui.RunUntil([&] { return !told.empty(); }));
  EXPECT_EQ(told, std::vector<SessionOutcome>{SessionOutcome::NotKept});
  EXPECT_EQ(port.Last(SessionIntent::RestoreFile), SessionOutcome::NotKept);
  EXPECT_EQ(std::find(port.texts.begin(), port.texts.end(), text::kConfigurationNotKept.key), port.texts.end());
}

// Another program changes the keyboard behind this one's back; the reload
// of the next connection brings the change in, and the factory copy stays
// what the keyboard held when first met. (The other program writes while
// this session is idle: two conversations at once on one keyboard would
// take each other's replies.)
TEST_F(SessionTest, ConnectionReloadReadsWhatChangedOnTheKeyboard) {
  RecordingPort port;
  auto session = Asynchronous(port);
  ASSERT_TRUE(std::filesystem::exists(FactoryCopyPath()));
  const std::string factory = testing::ReadBytes(FactoryCopyPath());
  const int slot = SomeKeySlot();

  {
    RecordingPort otherPort;
    auto other = Waiting(otherPort);
    EditWorking(*other, 0, slot);
    ASSERT_EQ(other->Apply(), SessionOutcome::Done);
    std::vector<std::uint8_t> params = keyboard->Area(sim::MemoryArea::ProfileParams);
    params[RecordAddress(2, lighting_record::ReportRate)] = 3;
    keyboard->SetArea(sim::MemoryArea::ProfileParams, params);
  }
  {
    const LockedImage working = session->Configuration().Working();
    ASSERT_NE(working->Record(0, slot).Type(), KeyActionType::Disabled);
  }
  keyboard->Unplug();
  ASSERT_TRUE(ui.RunUntil([&] { return port.connections.size() == 2; }));
  EXPECT_FALSE(port.connections.back());
  keyboard->Plug();
  ASSERT_TRUE(ui.RunUntil([&] { return port.Count(SessionIntent::Reload) == 2; }));
  EXPECT_EQ(port.Last(SessionIntent::Reload), SessionOutcome::Done);
  EXPECT_EQ(port.connections.back(), true);
  {
    const LockedImage working = session->Configuration().Working();
    EXPECT_EQ(working->Record(0, slot).Type(), KeyActionType::Disabled);
  }
  EXPECT_EQ(session->ReportRate(2), 3);
  EXPECT_FALSE(session->Configuration().ConfigurationChanged());
  EXPECT_EQ(testing::ReadBytes(FactoryCopyPath()), factory);
}

// The keyboard goes away in the middle of a restore: the outcome says so, the
// user is told once, and the configuration stays changed for a later Apply.
TEST_F(SessionTest, KeyboardVanishingMidSendLeavesTheConfigurationUnsent) {
  RecordingPort port;
  auto session = Asynchronous(port);
  const auto file = UserDataFolder() / "restore me.fwc";
  {
    Workspace other;
    {
      const LockedImage working = other.Working();
      working->Record(0, SomeKeySlot()) = Disabled();
    }
    ASSERT_TRUE(SaveImage(other, file));
  }
  keyboard->UnplugAtRequest(4);
  EXPECT_EQ(session->RestoreFile(file), SessionOutcome::Queued);
  ASSERT_TRUE(ui.RunUntil([&] { return port.Count(SessionIntent::RestoreFile) == 1; }));
  // Failed, or Cancelled when the presence monitor saw the keyboard go first.
  const SessionOutcome ended = port.Last(SessionIntent::RestoreFile);
  EXPECT_TRUE(ended == SessionOutcome::Failed || ended == SessionOutcome::Cancelled) << int(ended);
  EXPECT_TRUE(session->Configuration().ConfigurationChanged());
  EXPECT_EQ(std::count(port.texts.begin(), port.texts.end(), text::kNoKeyboardConnected.key), 1);
  // A waiting caller hears it from the call, and words it itself. (The
  // first session ends first: its reload of the new connection would talk
  // to the keyboard at the same time.)
  session->Stop();
  keyboard->Plug();
  RecordingPort waitingPort;
  auto waiting = Waiting(waitingPort);
  keyboard->UnplugAtRequest(4);
  EXPECT_EQ(waiting->RestoreFile(file), SessionOutcome::Failed);
  EXPECT_TRUE(waiting->Configuration().ConfigurationChanged());
  EXPECT_TRUE(waitingPort.texts.empty());
}

TEST_F(SessionTest, AssignKeysSendsTheActivePageAsApplyOrAllThreeAsARestore) {
  RecordingPort port;
  auto session = Waiting(port);
  ASSERT_EQ(session->Reload(), SessionOutcome::Done);
  const int active = session->ActivePage();
  const int other = (active + 1) % kOnboardProfileCount;
  const int third = (active + 2) % kOnboardProfileCount;
  const int slot = SomeKeySlot();
  // A change the keyboard got after the session read it, on the third page:
  // only a send of all three pages puts the session's page back.
  const std::vector<std::uint8_t> original = keyboard->Area(sim::MemoryArea::KeyMaps);
  std::vector<std::uint8_t> changed = original;
  const auto thirdPage = static_cast<std::size_t>(third) * kKeyMapPageSize;
  changed[thirdPage] ^= 0x07;
  keyboard->SetArea(sim::MemoryArea::KeyMaps, changed);
  const auto page = [&](int p) {
    const std::vector<std::uint8_t> all = keyboard->Area(sim::MemoryArea::KeyMaps);
    const auto start = all.begin() + std::ptrdiff_t(p) * kKeyMapPageSize;
    return std::vector<std::uint8_t>(start, start + kKeyMapPageSize);
  };
  const std::vector<std::uint8_t> changedThird = page(third);

  const KeyboardSession::KeyAssignment disable[] = {{slot, assign::Disabled{}}};
  EXPECT_EQ(session->AssignKeys(active, disable), SessionOutcome::Done);
  EXPECT_EQ(KeyboardImage().Record(active, slot).Type(), KeyActionType::Disabled);
  EXPECT_EQ(page(third), changedThird);

  const KeyboardSession::KeyAssignment media[] = {{slot, assign::Media{2}}};
  EXPECT_EQ(session->AssignKeys(other, media), SessionOutcome::Done);
  const ConfigImage held = KeyboardImage();
  EXPECT_EQ(held.Record(other, slot).Type(), KeyActionType::Media);
  EXPECT_EQ(held.Record(active, slot).Type(), KeyActionType::Disabled);
  EXPECT_NE(page(third), changedThird);
  EXPECT_EQ(page(third), std::vector<std::uint8_t>(original.begin() + std::ptrdiff_t(thirdPage),
                                                   original.begin() + std::ptrdiff_t(thirdPage) + kKeyMapPageSize));
  EXPECT_EQ(session->AssignKeys(kOnboardProfileCount, disable), SessionOutcome::Refused);
}

TEST_F(SessionTest, StoreMacrosKeepsEveryPageOnItsMacroWhenPlacesShift) {
  RecordingPort port;
  auto session = Waiting(port);
  ASSERT_EQ(session->Reload(), SessionOutcome::Done);
  const int active = session->ActivePage();
  const int other = (active + 1) % kOnboardProfileCount;
  const int slot = SomeKeySlot();
  MacroListEditor editor(u"Macro ");
  editor.Load(session->Configuration().Working()->macros);
  ASSERT_TRUE(editor.Add());
  ASSERT_TRUE(editor.InsertStep(CodeOfKeySlot(slot), MacroKeyState::Press, 0));
  ASSERT_TRUE(editor.Add());
  ASSERT_TRUE(editor.InsertStep(CodeOfKeySlot(slot), MacroKeyState::Release, 0));
  const std::uint16_t second = editor.Selected()->id;
  EXPECT_EQ(session->StoreMacros(editor), SessionOutcome::Done);
  ASSERT_EQ(KeyboardImage().macros.size(), 2u);

  const KeyboardSession::KeyAssignment play[] = {{slot, assign::Macro{second, 1}}};
  ASSERT_EQ(session->AssignKeys(active, play), SessionOutcome::Done);
  ASSERT_EQ(session->AssignKeys(other, play), SessionOutcome::Done);
  // Deleting the first macro moves the second to the first place, which the
  // keys of every page name.
  editor.Load(session->Configuration().Working()->macros);
  editor.Select(0);
  editor.DeleteSelected();
  EXPECT_EQ(session->StoreMacros(editor), SessionOutcome::Done);
  const ConfigImage held = KeyboardImage();
  ASSERT_EQ(held.macros.size(), 1u);
  for (int p : {active, other}) {
    EXPECT_EQ(held.Record(p, slot).Type(), KeyActionType::PlayMacro) << "profile " << p;
    EXPECT_EQ(held.Record(p, slot).value, held.macros[0].id) << "profile " << p;
  }
  EXPECT_EQ(held.macros[0].Steps()[0].state, static_cast<std::uint16_t>(MacroKeyState::Release));
}

TEST_F(SessionTest, StoppedSessionRefusesIntents) {
  RecordingPort port;
  auto session = Asynchronous(port);
  session->Stop();
  EXPECT_FALSE(session->DeviceThreadsRunning());
  EditWorking(*session, 0, SomeKeySlot());
  keyboard->ClearLog();
  EXPECT_EQ(session->Apply(), SessionOutcome::Refused);
  EXPECT_EQ(session->SwitchProfile(1), SessionOutcome::Refused);
  EXPECT_EQ(session->SetReportRate(1), SessionOutcome::Refused);
  EXPECT_EQ(session->Reload(), SessionOutcome::Refused);
  EXPECT_TRUE(keyboard->ReceivedPackets().empty());
}


// ------------------------------------------------ sends cut off, and sent again

class PendingSendTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    file = UserDataFolder() / "long.fwc";
    // A long send: one macro of 1800 steps (most of the macro memory) and a
    // changed key on each profile.
    Workspace other;
    {
      const LockedImage working = other.Working();
      MacroRecord macro = NewMacroRecord(u"Long", 1);
      macro.isNew = 0;
      macro.count = 1800;
      for (std::size_t i = 0; i < macro.count; ++i)
        macro.actions[i] = {120, 0x1e, static_cast<std::uint16_t>(i % 2)};
      working->macros.push_back(macro);
      for (int page = 0; page < kOnboardProfileCount; ++page) working->Record(page, SomeKeySlot()) = Disabled();
    }
    ASSERT_TRUE(SaveImage(other, file));
    // What a restore of it that runs to its end leaves on a fresh keyboard.
    RecordingPort port;
    auto session = Waiting(port);
    ASSERT_EQ(session->RestoreFile(file), SessionOutcome::Done);
    whole = {keyboard->Area(sim::MemoryArea::KeyMaps), keyboard->Area(sim::MemoryArea::Macro)};
    ASSERT_FALSE(FindPendingSend());
    Fresh();
  }
  void Fresh() {
    keyboard = std::make_shared<sim::SimulatedKeyboard>();
    backend = sim::MakeSimulatedBackend(keyboard);
  }
  bool HoldsTheWholeFile() const {
    return keyboard->Area(sim::MemoryArea::KeyMaps) == whole.first &&
           keyboard->Area(sim::MemoryArea::Macro) == whole.second;
  }
  std::vector<std::uint8_t> Codes() const {
    std::vector<std::uint8_t> codes;
    for (const sim::LoggedPacket& p : keyboard->ReceivedPackets()) codes.push_back(p.bytes[packet::Command]);
    return codes;
  }
  // The transfer was closed: an EndTransfer came after the last BeginTransfer.
  bool TransferClosed() const {
    const auto codes = Codes();
    const auto begin = std::find(codes.rbegin(), codes.rend(), std::uint8_t(DeviceCommand::BeginTransfer));
    return begin != codes.rend() && std::find(codes.rbegin(), begin, std::uint8_t(DeviceCommand::EndTransfer)) != begin;
  }
  // Waits (without the user interface) until the keyboard has received n packets.
  bool ReceivedAtLeast(std::size_t n) const {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (keyboard->PacketCount() < n)
      if (std::chrono::steady_clock::now() > deadline) return false;
    return true;
  }

  std::filesystem::path file;  // in the test's user data folder
  std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> whole;
};

// Each send saves a pending send first; only one that ended with the keyboard
// holding what was sent, or one that sent nothing, removes it. What was left
// is sent again, whole.
TEST_F(PendingSendTest, ASendLeavesItsPendingSendUntilItHasEnded) {
  const struct {
    const char* what;
    std::function<void(sim::SimulatedKeyboard&)> fault;  // from the send's first request on
    SessionOutcome outcome;
    bool left;
  } cases[] = {
      {"to its end", [](sim::SimulatedKeyboard&) {}, SessionOutcome::Done, false},
      {"the keyboard goes silent", [](sim::SimulatedKeyboard& k) { k.GoSilentAtRequest(12); }, SessionOutcome::Failed, true},
      {"the keyboard is pulled", [](sim::SimulatedKeyboard& k) { k.UnplugAtRequest(12); }, SessionOutcome::Failed, true},
      {"a piece is refused", [](sim::SimulatedKeyboard& k) { k.AnswerWithStatus(12, 0xFF); }, SessionOutcome::Failed, true},
      {"a piece is spoilt", [](sim::SimulatedKeyboard& k) { k.SpoilWrite(DeviceCommand::WriteKeyMap, 2, sim::WriteFault::Corrupt); },
       SessionOutcome::NotKept, true},
      {"the macros do not fit", [](sim::SimulatedKeyboard& k) { k.SetMacroCapacityUnits(1); }, SessionOutcome::Failed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    {
      RecordingPort port;
      auto session = Waiting(port);
      session->Link().SetTimeouts(200, 50);  // a silent keyboard fails soon
      c.fault(*keyboard);
      // The macro capacity is the one read at connection.
      if (std::string_view(c.what) == "the macros do not fit") {
        ASSERT_TRUE(session->ReadConnectionState());
      }
      keyboard->ClearLog();
      EXPECT_EQ(session->RestoreFile(file), c.outcome);
      const std::optional<PendingSend> pending = session->PendingSendLeft();
      ASSERT_EQ(pending.has_value(), c.left);
      if (!c.left) continue;
      EXPECT_EQ(pending->scope, PendingScope::AllProfiles);
      EXPECT_FALSE(HoldsTheWholeFile());
    }
    keyboard->Unplug();  // pulled and plugged in again: it answers again
    keyboard->Plug();
    RecordingPort port;
    auto session = Waiting(port);
    EXPECT_EQ(session->ResendPending(), SessionOutcome::Done);
    EXPECT_TRUE(HoldsTheWholeFile());
    EXPECT_FALSE(session->PendingSendLeft());
    EXPECT_EQ(session->ResendPending(), SessionOutcome::Refused);  // nothing left to send
  }
}

// A resend that puts nothing on the keyboard keeps the pending send of the
// earlier send that was cut off: the keyboard may still hold a mixture.
TEST_F(PendingSendTest, AResendThatSendsNothingKeepsThePendingSend) {
  {
    RecordingPort port;
    auto session = Waiting(port);
    session->Link().SetTimeouts(200, 50);
    keyboard->GoSilentAtRequest(12);
    ASSERT_EQ(session->RestoreFile(file), SessionOutcome::Failed);
    ASSERT_TRUE(session->PendingSendLeft());
  }
  keyboard->Unplug();
  keyboard->Plug();
  keyboard->SetMacroCapacityUnits(1);  // read at the next connection
  RecordingPort port;
  auto session = Waiting(port);
  EXPECT_EQ(session->ResendPending(), SessionOutcome::Failed);
  EXPECT_TRUE(session->PendingSendLeft());
  EXPECT_FALSE(HoldsTheWholeFile());
}

TEST_F(PendingSendTest, AnApplyCutOffIsMarkedAsTheActiveProfiles) {
  RecordingPort port;
  auto session = Waiting(port);
  EditWorking(*session, 0, SomeKeySlot());
  session->Link().SetTimeouts(200, 50);
  keyboard->GoSilentAtRequest(3);  // the active profile's read, BeginTransfer, then silence
  EXPECT_EQ(session->Apply(), SessionOutcome::Failed);
  const std::optional<PendingSend> pending = session->PendingSendLeft();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->scope, PendingScope::ActiveProfile);
}

// Interrupt() (a signal) lets the exchange under way finish, sends nothing
// more of the send but its EndTransfer, and leaves the pending send.
TEST_F(PendingSendTest, AnInterruptedSendClosesItsTransferAndStaysPending) {
  keyboard->SetReplyLatency(2ms);
  RecordingPort port;
  auto session = Waiting(port);
  keyboard->ClearLog();
  std::thread signal([&] {
    if (ReceivedAtLeast(20)) session->Interrupt();
  });
  EXPECT_EQ(session->RestoreFile(file), SessionOutcome::Cancelled);
  signal.join();
  const auto codes = Codes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), std::uint8_t(DeviceCommand::BeginTransfer));
  EXPECT_EQ(codes.back(), std::uint8_t(DeviceCommand::EndTransfer));
  EXPECT_EQ(std::count(codes.begin(), codes.end(), std::uint8_t(DeviceCommand::EndTransfer)), 1);
  EXPECT_LT(codes.size(), 40u);  // stopped soon after the interrupt, not at the end
  EXPECT_TRUE(session->PendingSendLeft());
  // Nothing more goes out of this session.
  const std::size_t sent = keyboard->PacketCount();
  EXPECT_FALSE(session->ReadDefaultMatrix());
  EXPECT_EQ(keyboard->PacketCount(), sent);
}

// An asynchronous caller hears of a pending send at a connection, once until
// it answers; ResendPending sends it.
TEST_F(PendingSendTest, APendingSendIsOfferedAtConnectionUntilAnswered) {
  {
    RecordingPort port;
    auto session = Waiting(port);
    keyboard->UnplugAtRequest(30);
    ASSERT_EQ(session->RestoreFile(file), SessionOutcome::Failed);
  }
  keyboard->Plug();
  RecordingPort port;
  auto session = Asynchronous(port);
  ASSERT_TRUE(ui.RunUntil([&] { return port.pending.size() == 1; }));
  EXPECT_EQ(port.pending.front(), PendingScope::AllProfiles);
  keyboard->Unplug();
  keyboard->Plug();
  ASSERT_TRUE(ui.RunUntil([&] { return port.Count(SessionIntent::Reload) == 2; }));
  EXPECT_EQ(port.pending.size(), 1u);  // not asked again while the question is open
  EXPECT_EQ(session->ResendPending(), SessionOutcome::Queued);
  ASSERT_TRUE(ui.RunUntil([&] { return port.Count(SessionIntent::ResendPending) == 1; }));
  EXPECT_EQ(port.Last(SessionIntent::ResendPending), SessionOutcome::Done);
  EXPECT_TRUE(HoldsTheWholeFile());
  EXPECT_FALSE(session->PendingSendLeft());
}

// The window's exit during a restore: to a keyboard that answers, the send
// runs to its end; one that stops answering is cut short within two seconds,
// its transfer closed and the pending send left for the next start.
TEST_F(PendingSendTest, AnExitThatDrainsLetsARunningSendEnd) {
  for (const bool answering : {true, false}) {
    SCOPED_TRACE(answering ? "answering" : "goes silent");
    Fresh();
    keyboard->SetReplyLatency(2ms);
    RecordingPort port;
    auto session = Asynchronous(port);
    const std::size_t before = keyboard->PacketCount();
    ASSERT_EQ(session->RestoreFile(file), SessionOutcome::Queued);
    ASSERT_TRUE(ReceivedAtLeast(before + 10));
    if (!answering) keyboard->GoSilentAtRequest(1);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(session->Stop(KeyboardSession::StopMode::Drain), answering);
    if (!answering) {
      EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
    }
    EXPECT_FALSE(session->DeviceThreadsRunning());
    EXPECT_TRUE(TransferClosed());
    EXPECT_EQ(HoldsTheWholeFile(), answering);
    EXPECT_EQ(FindPendingSend().has_value(), !answering);
    ui.Flush();  // the next round's session must not run this one's reports
  }
}

}  // namespace
}  // namespace tolvaren
