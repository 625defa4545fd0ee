// The presence monitor and the report listener against the simulated
// keyboard, with a stand-in main window that runs their requests on its own
// thread. Waits are for conditions, with generous patience; a check that
// something does NOT happen waits for the threads to settle first and then
// gives them only a short spell, tied to their own periods.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <random>

#include "device/device_conversations.h"
#include "device/presence_threads.h"
#include "device/sim/default_matrix.h"
#include "device/sim/simulated_keyboard.h"
#include "device/tests/fake_main_window.h"

namespace tolvaren {
namespace {

using std::chrono::milliseconds;

constexpr std::uint8_t kReadDeviceInfo = 3;
constexpr std::uint8_t kReadDefaultMatrix = 15;

// For the checks that something does NOT happen, once the threads have dealt
// with everything so far: a few of the monitor's looks when it polls, so that
// a thread acting on a timer where it should wait shows itself...
constexpr milliseconds kQuietSpell{3 * PresenceMonitor::kWatchIntervalMs};
// ...and, while the keyboard is away, longer than a search period.
constexpr milliseconds kAwaySpell{std::max(PresenceMonitor::kSearchIntervalMs, ReportListener::kSearchIntervalMs) *
                                  3 / 2};
// Five looks at the watch interval take half a second; at the search
// interval they would take four.
constexpr milliseconds kFiveLooksWithin{2 * PresenceMonitor::kSearchIntervalMs};

// The threads against a simulated keyboard whose backend reports interfaces
// coming and going (as a running device manager does), or does not, so that
// the threads poll.
class PresenceFixture : public ::testing::Test {
 protected:
  explicit PresenceFixture(sim::SimPresence presence)
      : backend(sim::MakeSimulatedBackend(keyboard, presence)),
        link(backend),
        threads(link, state, {window, window, window}, backend) {}

  void TearDown() override { EXPECT_TRUE(StopsPromptly()); }

  std::vector<std::uint8_t> CommandCodes() const {
    std::vector<std::uint8_t> codes;
    for (const auto& p : keyboard->ReceivedPackets()) codes.push_back(p.bytes[packet::Command]);
    return codes;
  }

  bool ListenerReading() const {
    return window.WaitFor([&] { return keyboard->ReaderCount(sim::SimInterface::ConsumerControl) > 0; });
  }

  // The threads have dealt with every report of interfaces coming or going,
  // and `watching` of them wait for the next one (the monitor, and the
  // listener while it has nothing open).
  bool Settled(std::size_t watching) const {
    return window.WaitFor([&] { return keyboard->SettledPresenceWaiters() == watching; });
  }

  // For the checks that something does NOT happen: a spell, and then every
  // task the threads posted meanwhile has run.
  bool QuietSpell(milliseconds spell = kQuietSpell) {
    std::this_thread::sleep_for(spell);
    return window.Drain();
  }

  // stop() must come back even when the test went wrong; a hang fails the
  // test instead of stalling the run.
  bool StopsPromptly() {
    auto done = std::async(std::launch::async, [&] { threads.Stop(); });
    return done.wait_for(FakeMainWindow::kPatience) == std::future_status::ready;
  }

  std::shared_ptr<sim::SimulatedKeyboard> keyboard = std::make_shared<sim::SimulatedKeyboard>();
  std::shared_ptr<HidBackend> backend;
  FakeMainWindow window;
  PresenceState state;
  DeviceLink link;
  PresenceThreads threads;
};

class PresenceTest : public PresenceFixture {
 protected:
  PresenceTest() : PresenceFixture(sim::SimPresence::Events) {}
};

// ------------------------------------------ removal, on both ways of watching

class PresenceOnEachPath : public PresenceFixture, public ::testing::WithParamInterface<sim::SimPresence> {
 protected:
  PresenceOnEachPath() : PresenceFixture(GetParam()) {}
  bool EventDriven() const { return GetParam() == sim::SimPresence::Events; }
};

// The polling path looks every kWatchIntervalMs (100 ms) while connected, so
// a removal acted on at the first look after it is noticed within 100 ms; the
// event-driven path looks once, when the removal is reported, and not at all
// while nothing happens.
TEST_P(PresenceOnEachPath, ARemovalIsNoticedAtTheFirstLookAfterIt) {
  threads.Start();
  ASSERT_TRUE(window.WaitForCount(UiCall::ConnectionIcon, 1));

  if (EventDriven()) {
    ASSERT_TRUE(ListenerReading());
    ASSERT_TRUE(Settled(1));
    const std::size_t before = keyboard->PresenceChecks();
    ASSERT_TRUE(QuietSpell());
    EXPECT_EQ(keyboard->PresenceChecks(), before);
  } else {
    const std::size_t before = keyboard->PresenceChecks();
    EXPECT_TRUE(window.WaitFor([&] { return keyboard->PresenceChecks() >= before + 5; }, kFiveLooksWithin));
  }

  const std::size_t atUnplug = keyboard->PresenceChecks();
  keyboard->Unplug();
  ASSERT_TRUE(window.WaitForCount(UiCall::CloseDialogsAndHide, 1));
  const std::size_t looks = keyboard->PresenceChecks() - atUnplug;
  // A look already under way when the keyboard went may still have seen it.
  if (EventDriven()) EXPECT_EQ(looks, 1u);
  else EXPECT_LE(looks, 2u);
  EXPECT_FALSE(link.Connected());
  EXPECT_EQ(state.activeProfile.Get(), ActiveProfileCache::kUnknown);
}

// Out and in again between two looks: the node has the same name but is not
// the one the link holds open, so the user sees a disconnection and a new
// connection (with the connection's reads made again).
TEST_P(PresenceOnEachPath, AFastUnplugAndReplugIsADisconnectionThenAConnection) {
  threads.Start();
  ASSERT_TRUE(window.WaitForCount(UiCall::ReloadAfterConnection, 1));
  ASSERT_TRUE(window.WaitForCount(UiCall::ConnectionIcon, 1));
  keyboard->ClearLog();

  keyboard->Unplug();
  keyboard->Plug();
  ASSERT_TRUE(window.WaitForCount(UiCall::ReloadAfterConnection, 2));
  ASSERT_TRUE(window.WaitFor([&] { return window.ShownIcon() == kTrayIconPresent; }));
  EXPECT_EQ(window.Count(UiCall::CloseDialogsAndHide), 1);
  std::vector<UiCall> order;
  for (const UiRecord& r : window.Records())
    if (r.call == UiCall::ReloadAfterConnection || r.call == UiCall::CloseDialogsAndHide) order.push_back(r.call);
  const std::vector<UiCall> expected = {UiCall::ReloadAfterConnection, UiCall::CloseDialogsAndHide,
                                        UiCall::ReloadAfterConnection};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(window.StoredMatrices().size(), 2u);
  EXPECT_TRUE(link.Connected());
  EXPECT_EQ(keyboard->ReaderCount(sim::SimInterface::Command), 1u);
  // The new connection's reads: the default matrix (7 pieces), the device information.
  const std::vector<std::uint8_t> reads = {kReadDefaultMatrix, kReadDefaultMatrix, kReadDefaultMatrix,
                                           kReadDefaultMatrix, kReadDefaultMatrix, kReadDefaultMatrix,
                                           kReadDefaultMatrix, kReadDeviceInfo};
  EXPECT_EQ(CommandCodes(), reads);
}

TEST_P(PresenceOnEachPath, WhileAwayTheInterfacesAreListedOnlyWhenPolling) {
  threads.Start();
  ASSERT_TRUE(window.WaitForCount(UiCall::ReloadAfterConnection, 1));
  keyboard->Unplug();
  ASSERT_TRUE(window.WaitForCount(UiCall::CloseDialogsAndHide, 1));
  if (EventDriven()) {
    ASSERT_TRUE(Settled(2));  // both threads back to waiting
    const std::size_t before = keyboard->Enumerations();
    ASSERT_TRUE(QuietSpell(kAwaySpell));
    EXPECT_EQ(keyboard->Enumerations(), before);
  } else {
    const std::size_t before = keyboard->Enumerations();
    // Both threads search each second.
    EXPECT_TRUE(window.WaitFor([&] { return keyboard->Enumerations() >= before + 2; }));
  }

  keyboard->Plug();
  ASSERT_TRUE(window.WaitForCount(UiCall::ReloadAfterConnection, 2));
  ASSERT_TRUE(ListenerReading());
  EXPECT_TRUE(link.Connected());
}

INSTANTIATE_TEST_SUITE_P(Presence, PresenceOnEachPath,
                         ::testing::Values(sim::SimPresence::Events, sim::SimPresence::Polling),
                         [](const auto& param) {
                           return std::string(param.param == sim::SimPresence::Events ? "EventDriven" : "Polling");
                         });

// ------------------------------------------------------------ connection

struct StartCase {
  const char* name;
  bool startedInTray;  // "/Start"
  int openWindowCalls;
};

class KeyboardPresentAtStart : public PresenceTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(KeyboardPresentAtStart, ProbesThenConnectsOnceWithTheNoticeReads) {
  state.autoOpenDone = GetParam().startedInTray;
  KeyMapPage matrix = sim::SimulatorDefaultMatrix();
  matrix[0] ^= 0x5A;  // a matrix of its own, to see that it is the one kept
  keyboard->SetDefaultMatrix(matrix);
  keyboard->SetMacroCapacityUnits(3);

  threads.Start();
  ASSERT_TRUE(window.WaitForCount(UiCall::ConnectionIcon, 1));

  // Probe: one ReadDeviceInfo. Notice: the default matrix in seven pieces,
  // then ReadDeviceInfo.
  const std::vector<std::uint8_t> expected = {kReadDeviceInfo,    kReadDefaultMatrix, kReadDefaultMatrix,
                                              kReadDefaultMatrix, kReadDefaultMatrix, kReadDefaultMatrix,
                                              kReadDefaultMatrix, kReadDefaultMatrix, kReadDeviceInfo};
  EXPECT_EQ(CommandCodes(), expected);
  ASSERT_EQ(window.StoredMatrices().size(), 1u);
  EXPECT_EQ(window.StoredMatrices().front(), matrix);
  EXPECT_EQ(state.macroCapacity.load(), 3u * 128u);
  EXPECT_TRUE(link.Connected());
  EXPECT_TRUE(link.Device().IsOpen());
  EXPECT_TRUE(state.lastNotifiedConnected.load());
  EXPECT_TRUE(state.autoOpenDone.load());
  EXPECT_EQ(window.ShownIcon(), kTrayIconPresent);
  EXPECT_EQ(state.connectionIcon.load(), kTrayIconPresent);

  // Watching costs the keyboard nothing, and the same state is not notified twice.
  const std::size_t packets = keyboard->PacketCount();
  ASSERT_TRUE(ListenerReading());
  ASSERT_TRUE(Settled(1));
  ASSERT_TRUE(QuietSpell());
  EXPECT_EQ(keyboard->PacketCount(), packets);
  EXPECT_EQ(window.Count(UiCall::ReloadAfterConnection), 1);
  EXPECT_EQ(window.Count(UiCall::OpenWindow), GetParam().openWindowCalls);
  EXPECT_EQ(window.Count(UiCall::Prompt), 0);

  // PROF was handled before the window was opened, and the icon follows it.
  const auto records = window.Records();
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[0].call, UiCall::ReloadAfterConnection);
  EXPECT_EQ(records[1].call, UiCall::ConnectionIcon);
}

INSTANTIATE_TEST_SUITE_P(Presence, KeyboardPresentAtStart,
                         ::testing::Values(StartCase{"OpensTheWindow", false, 1},
                                           StartCase{"StaysInTheTray", true, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PresenceTest, AbsentAtStartNotifiesNothingAndALaterConnectionKeepsTheWindowHidden) {
  keyboard->Unplug();
  threads.Start();
  ASSERT_TRUE(window.WaitFor([&] { return state.autoOpenDone.load(); }));
  EXPECT_FALSE(link.Connected());
  EXPECT_TRUE(window.Records().empty());

  keyboard->Plug();
  ASSERT_TRUE(window.WaitForCount(UiCall::ConnectionIcon, 1));
  EXPECT_EQ(window.Count(UiCall::ReloadAfterConnection), 1);
  EXPECT_EQ(window.ShownIcon(), kTrayIconPresent);
  ASSERT_TRUE(ListenerReading());
  ASSERT_TRUE(Settled(1));
  ASSERT_TRUE(QuietSpell());
  EXPECT_EQ(window.Count(UiCall::OpenWindow), 0);
}

TEST_F(PresenceTest, UnplugAndReplugAreFollowed) {
  // The main window reads the active profile when the keyboard connects.
  DeviceCommands commands{link};
  window.OnReload([&] {
    int profile = -1;
    if (ReadActiveProfile(commands, profile) == result::Success) state.activeProfile.Set(profile);
  });
  threads.Start();
  ASSERT_TRUE(window.WaitForCount(UiCall::ReloadAfterConnection, 1));
  EXPECT_EQ(state.activeProfile.Get(), 0);

  keyboard->Unplug();
  ASSERT_TRUE(window.WaitForCount(UiCall::CloseDialogsAndHide, 1));
  ASSERT_TRUE(window.WaitFor([&] { return window.ShownIcon() == kTrayIconAbsent; }));
  EXPECT_FALSE(link.Connected());
  EXPECT_FALSE(state.lastNotifiedConnected.load());
  EXPECT_EQ(state.activeProfile.Get(), ActiveProfileCache::kUnknown);
  EXPECT_EQ(state.connectionIcon.load(), kTrayIconAbsent);

  keyboard->ClearLog();
  keyboard->Plug();
  ASSERT_TRUE(window.WaitForCount(UiCall::ReloadAfterConnection, 2));
  ASSERT_TRUE(window.WaitFor([&] { return window.ShownIcon() == kTrayIconPresent; }));
  EXPECT_EQ(state.activeProfile.Get(), 0);
  EXPECT_EQ(window.StoredMatrices().size(), 2u);
  // The first connection opened the window; later ones do not.
  EXPECT_EQ(window.Count(UiCall::OpenWindow), 1);
  EXPECT_EQ(window.Count(UiCall::CloseDialogsAndHide), 1);
}

TEST_F(PresenceTest, AnUnreadableDefaultMatrixIsToldWithoutStoppingTheWatch) {
  // Request 1 is the probe's; request 2 the first piece of the default matrix.
  keyboard->AnswerWithStatus(2, sim::kStatusRefused);
  threads.Start();
  ASSERT_TRUE(window.WaitForCount(UiCall::ReloadAfterConnection, 1));
  ASSERT_TRUE(window.WaitForCount(UiCall::Prompt, 1));
  EXPECT_EQ(window.Records().front().text, kDefaultMatrixPromptKey);
  EXPECT_TRUE(window.StoredMatrices().empty());
  EXPECT_TRUE(link.Connected());
  EXPECT_EQ(state.macroCapacity.load(), std::size_t{sim::SimulatedKeyboard::kDefaultMacroUnits} * 128);

  keyboard->Unplug();
  EXPECT_TRUE(window.WaitForCount(UiCall::CloseDialogsAndHide, 1));
  EXPECT_EQ(window.Count(UiCall::Prompt), 1);
}

TEST_F(PresenceTest, AKeyboardThatMayNotBeOpenedIsReportedOncePerPlugIn) {
  keyboard->SetOpenDenied(true);
  threads.Start();
  ASSERT_TRUE(window.WaitForCount(UiCall::PermissionProblem, 1));
  // Another search while it is still denied is not another plug-in.
  ASSERT_TRUE(Settled(2));
  keyboard->ReportNodeChanged();
  ASSERT_TRUE(Settled(2));  // both threads searched again
  ASSERT_TRUE(QuietSpell());
  EXPECT_EQ(window.Count(UiCall::PermissionProblem), 1);
  EXPECT_EQ(window.Count(UiCall::ReloadAfterConnection), 0);
  EXPECT_FALSE(link.Connected());

  keyboard->Unplug();
  ASSERT_TRUE(Settled(2));  // the removal seen
  keyboard->Plug();
  ASSERT_TRUE(window.WaitForCount(UiCall::PermissionProblem, 2));

  keyboard->SetOpenDenied(false);  // the udev rule is in place
  ASSERT_TRUE(window.WaitForCount(UiCall::ReloadAfterConnection, 1));
  EXPECT_EQ(window.Count(UiCall::PermissionProblem), 2);
}

// --------------------------------------------------------- keyboard events

TEST_F(PresenceTest, ProfileChangeOnTheKeyboardAsksForOneReload) {
  threads.Start();
  ASSERT_TRUE(window.WaitForCount(UiCall::ConnectionIcon, 1));
  ASSERT_TRUE(ListenerReading());
  keyboard->EmitConsumerEvent(sim::event::ProfileChanged);
  ASSERT_TRUE(window.WaitForCount(UiCall::StartStateReloadTimer, 1));
  ASSERT_TRUE(Settled(1));
  ASSERT_TRUE(QuietSpell());
  EXPECT_EQ(window.Count(UiCall::StartStateReloadTimer), 1);
}

TEST_F(PresenceTest, IconEventsAreAppliedInTurn) {
  threads.Start();
  ASSERT_TRUE(window.WaitForCount(UiCall::ConnectionIcon, 1));
  ASSERT_TRUE(ListenerReading());

  keyboard->EmitConsumerEvent(sim::event::AlternateIcon);
  ASSERT_TRUE(window.WaitFor([&] { return window.ShownIcon() == kTrayIconAlternate; }));
  keyboard->EmitConsumerEvent(sim::event::RestoreIcon);
  ASSERT_TRUE(window.WaitFor([&] { return window.ShownIcon() == kTrayIconPresent; }));

  // In quick succession, with an unknown code and an empty report between them.
  for (std::uint16_t code : {sim::event::AlternateIcon, std::uint16_t{0x0042}, sim::event::RestoreIcon,
                             sim::event::AlternateIcon, std::uint16_t{0}, sim::event::RestoreIcon})
    keyboard->EmitConsumerEvent(code);
  ASSERT_TRUE(window.WaitForCount(UiCall::RestoreIcon, 3));

  std::vector<std::pair<UiCall, int>> tray;
  for (const UiRecord& r : window.Records())
    if (r.call == UiCall::ConnectionIcon || r.call == UiCall::AlternateIcon || r.call == UiCall::RestoreIcon)
      tray.emplace_back(r.call, r.icon);
  const std::vector<std::pair<UiCall, int>> expected = {
      {UiCall::ConnectionIcon, kTrayIconPresent}, {UiCall::AlternateIcon, kTrayIconAlternate},
      {UiCall::RestoreIcon, kTrayIconPresent},    {UiCall::AlternateIcon, kTrayIconAlternate},
      {UiCall::RestoreIcon, kTrayIconPresent},    {UiCall::AlternateIcon, kTrayIconAlternate},
      {UiCall::RestoreIcon, kTrayIconPresent}};
  EXPECT_EQ(tray, expected);
  EXPECT_EQ(window.Count(UiCall::StartStateReloadTimer), 0);
}

TEST_F(PresenceTest, AShortReportIsReadAsWhatItHoldsNotWhatCameBefore) {
  threads.Start();
  ASSERT_TRUE(window.WaitForCount(UiCall::ConnectionIcon, 1));
  ASSERT_TRUE(ListenerReading());
  keyboard->EmitConsumerEvent(sim::event::AlternateIcon);  // 03 11 18
  ASSERT_TRUE(window.WaitFor([&] { return window.ShownIcon() == kTrayIconAlternate; }));
  // 03 10: with the high byte left over from the report before, it would
  // read as the restore code 0x1810.
  keyboard->EmitConsumerReport({sim::kConsumerReportId, 0x10});
  keyboard->EmitConsumerEvent(sim::event::ProfileChanged);  // reports are handled in order
  ASSERT_TRUE(window.WaitForCount(UiCall::StartStateReloadTimer, 1));
  EXPECT_EQ(window.Count(UiCall::RestoreIcon), 0);
  EXPECT_EQ(window.ShownIcon(), kTrayIconAlternate);
}

TEST(TrayIconRequestsTest, RestoreShowsTheConnectionIconChosenMeanwhile) {
  FakeMainWindow window;
  PresenceState state;
  TrayIconRequests tray{state, {window, window, window}};
  const std::stop_token none;
  tray.ConnectionIcon(kTrayIconPresent, none);
  tray.AlternateIcon(none);
  tray.ConnectionIcon(kTrayIconAbsent, none);  // the keyboard was notified as absent
  tray.Restore(none);
  ASSERT_TRUE(window.WaitForCount(UiCall::RestoreIcon, 1));
  EXPECT_EQ(window.ShownIcon(), kTrayIconAbsent);
}

TEST(TrayIconRequestsTest, ARequestWaitsForTheBusyFlagAndGivesUpOnStop) {
  FakeMainWindow window;
  PresenceState state;
  TrayIconRequests tray{state, {window, window, window}};
  state.trayIconBusy = true;  // another change is under way
  std::stop_source stop;
  auto request = std::async(std::launch::async, [&] { tray.AlternateIcon(stop.get_token()); });
  EXPECT_EQ(request.wait_for(milliseconds(200)), std::future_status::timeout);
  EXPECT_EQ(window.Count(UiCall::AlternateIcon), 0);

  state.trayIconBusy = false;
  ASSERT_TRUE(window.WaitForCount(UiCall::AlternateIcon, 1));
  EXPECT_EQ(request.wait_for(FakeMainWindow::kPatience), std::future_status::ready);
  EXPECT_FALSE(state.trayIconBusy.load());

  state.trayIconBusy = true;
  auto abandoned = std::async(std::launch::async, [&] { tray.Restore(stop.get_token()); });
  stop.request_stop();
  EXPECT_EQ(abandoned.wait_for(FakeMainWindow::kPatience), std::future_status::ready);
  EXPECT_EQ(window.Count(UiCall::RestoreIcon), 0);
}

// ----------------------------------------------------------------- stopping

TEST_F(PresenceTest, StopReleasesTheKeyboardAndEndsBothThreads) {
  threads.Start();
  ASSERT_TRUE(window.WaitForCount(UiCall::ConnectionIcon, 1));
  ASSERT_TRUE(ListenerReading());  // blocked in a read that waits for ever
  ASSERT_TRUE(StopsPromptly());
  EXPECT_FALSE(threads.Monitor().Running());
  EXPECT_FALSE(threads.Listener().Running());
  EXPECT_FALSE(link.Connected());
  EXPECT_FALSE(link.Device().IsOpen());
  EXPECT_EQ(keyboard->ReaderCount(sim::SimInterface::ConsumerControl), 0u);
  EXPECT_EQ(keyboard->ReaderCount(sim::SimInterface::Command), 0u);
}

TEST_F(PresenceTest, StopDoesNotWaitForAMainWindowThatIsShuttingDown) {
  window.Freeze();  // PROF is queued but never handled
  threads.Start();
  ASSERT_TRUE(window.WaitFor([&] { return window.QueuedTasks() > 0 && link.Connected(); }));
  ASSERT_TRUE(window.WaitFor([&] { return keyboard->PacketCount() >= 9; }));
  EXPECT_TRUE(StopsPromptly());
  EXPECT_FALSE(state.lastNotifiedConnected.load());  // the notice never completed
}

TEST_F(PresenceTest, StopCutsShortAnExchangeOfTheNotice) {
  keyboard->StaySilentFor(1000);
  threads.Start();
  // The probe's request goes out 4 times; then the notice's first read. A
  // silent keyboard holds the notice for 4 attempts of each of its two reads.
  ASSERT_TRUE(window.WaitFor([&] { return keyboard->PacketCount() >= 5; }));
  ASSERT_TRUE(StopsPromptly());
  EXPECT_LT(keyboard->PacketCount(), 4u + 8u);
  EXPECT_EQ(window.Count(UiCall::ReloadAfterConnection), 0);
}

TEST_F(PresenceTest, TheProgramMayEndAtAnyMoment) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> delayMs(0, 60);
  for (int round = 0; round < 25; ++round) {
    if (round % 5 == 4) keyboard->Unplug();
    if (round % 5 == 0) keyboard->Plug();
    PresenceState roundState;
    PresenceThreads roundThreads{link, roundState, {window, window, window}, backend};
    roundThreads.Start();
    std::this_thread::sleep_for(milliseconds(delayMs(random)));
    if (round % 3 == 0) keyboard->EmitConsumerEvent(sim::event::AlternateIcon);
    auto done = std::async(std::launch::async, [&] { roundThreads.Stop(); });
    ASSERT_EQ(done.wait_for(FakeMainWindow::kPatience), std::future_status::ready) << "round " << round;
    EXPECT_FALSE(link.Connected());
  }
}

TEST(SendToUiTest, AStoppingThreadHasNothingRunOnTheUserInterface) {
  FakeMainWindow window;
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_FALSE(SendToUi(window, [&] { window.OpenWindow(); }, stopped.get_token()));
  EXPECT_EQ(window.QueuedTasks(), 0u);

  // Queued before the stop, run after it: the task does nothing.
  window.Freeze();
  std::stop_source stop;
  auto send = std::async(std::launch::async, [&] {
    return SendToUi(window, [&] { window.OpenWindow(); }, stop.get_token());
  });
  ASSERT_TRUE(window.WaitFor([&] { return window.QueuedTasks() == 1; }));
  stop.request_stop();
  EXPECT_FALSE(send.get());
  window.Thaw();
  ASSERT_TRUE(window.WaitFor([&] { return window.QueuedTasks() == 0; }));
  // Another task queued behind it has run, so the first one has had its turn.
  window.Post([&] { window.CloseDialogsAndHide(); });
  ASSERT_TRUE(window.WaitForCount(UiCall::CloseDialogsAndHide, 1));
  EXPECT_EQ(window.Count(UiCall::OpenWindow), 0);
}

// A backend that cannot list the interfaces, as when the device manager fails.
class UnlistableBackend final : public HidBackend {
 public:
  bool Enumerate(std::vector<HidInterfaceInfo>&) override { return false; }
  HidOpenResult Open(const std::string&, bool, bool) override { return {}; }
  bool Exists(const std::string&) override { return false; }
};

TEST(PresenceThreadsTest, BothThreadsEndQuietlyWhenTheInterfacesCannotBeListed) {
  auto backend = std::make_shared<UnlistableBackend>();
  FakeMainWindow window;
  PresenceState state;
  DeviceLink link{backend};
  PresenceThreads threads{link, state, {window, window, window}, backend};
  threads.Start();
  EXPECT_TRUE(window.WaitFor([&] { return !threads.Monitor().Running() && !threads.Listener().Running(); }));
  EXPECT_TRUE(window.Records().empty());
  EXPECT_FALSE(state.autoOpenDone.load());
  threads.Stop();
}

}  // namespace
}  // namespace tolvaren
