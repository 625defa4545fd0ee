// The switching policy driving a keyboard session on the simulated keyboard:
// each case is a run of steps, and the keyboard's active profile and the
// profile writes in its packet log are checked at the end.
#include "foreground/follow_policy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "device/command_packet.h"
#include "device/device_commands.h"
#include "device/sim/simulated_keyboard.h"
#include "files/tests/app_fixture.h"
#include "profiles/config_staging.h"
#include "session/keyboard_session.h"

namespace tolvaren {
namespace {

using namespace std::chrono_literals;

class SilentPort final : public SessionPort {
 public:
  void ShowText(std::string_view) override {}
  void ShowFormattedText(std::string_view, std::string_view) override {}
  bool AskYesNo(std::string_view) override {
    ++questions;
    return false;
  }
  int questions = 0;
};

// The session as the tray program's follower drives it.
class SessionTarget final : public FollowTarget {
 public:
  explicit SessionTarget(KeyboardSession& session) : session_(session) {}
  int ActiveProfile() const override {
    if (away) return -1;
    return GetActiveProfile({session_.Commands(), session_.Presence().activeProfile});
  }
  bool SwitchMustWait() const override { return session_.Configuration().ConfigurationChanged(); }
  bool SwitchTo(int profile) override { return session_.MakeProfileActive(profile) == SessionOutcome::Done; }
  // The keyboard went away: its profile is not known.
  bool away = false;

 private:
  KeyboardSession& session_;
};

struct Step {
  enum Kind {
    Front,      // app in front
    Wait,       // ms pass
    Edit,       // a change is made and not sent
    Apply,      // the change is sent
    GiveUp,     // the change is given up
    ByHand,     // profile switched by hand
    Away,       // the keyboard goes away
    Back,       // and comes back
    NewRules,   // the rule of `app` now names `profile`
  };
  Kind kind;
  std::string app = {};
  int ms = 0;
  int profile = 0;
};

Step Front(std::string app) { return {Step::Front, std::move(app)}; }
Step Wait(int ms) { return {Step::Wait, {}, ms}; }
Step ByHand(int profile) { return {Step::ByHand, {}, 0, profile}; }

struct Case {
  const char* name;
  std::vector<Step> steps;
  int activeAfter;     // the keyboard's, 0..2
  int profileWrites;   // device-info writes in the log, those made by hand included
  std::optional<int> defaultProfile = std::nullopt;
};

class FollowPolicyTest : public testing::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(EnsureUserDataFolder());
  }
  static int ProfileWrites(const sim::SimulatedKeyboard& keyboard) {
    int writes = 0;
    for (const sim::LoggedPacket& packet : keyboard.ReceivedPackets()) {
      writes += packet.bytes[packet::Command] == static_cast<std::uint8_t>(DeviceCommand::WriteDeviceInfo);
    }
    return writes;
  }
};

TEST_F(FollowPolicyTest, Table) {
  const Case cases[] = {
      {"switches after one second in front", {Front("steam"), Wait(999), Wait(1)}, 1, 1},
      {"not before the second is up", {Front("steam"), Wait(999)}, 0, 0},
      {"a brief visit changes nothing", {Front("steam"), Wait(600), Front("xterm"), Wait(600), Wait(600)}, 0, 0},
      {"the second counts from the last change",
       {Front("steam"), Wait(600), Front("xterm"), Wait(600), Front("steam"), Wait(600), Wait(400)}, 1, 1},
      {"no write when already active", {Front("editor"), Wait(1000)}, 0, 0},
      {"no write when coming back to the active one",
       {Front("steam"), Wait(1000), Front("xterm"), Wait(1000), Front("steam"), Wait(1000)}, 1, 1},
      {"each application gets its own",
       {Front("steam"), Wait(1000), Front("game-launcher"), Wait(1000), Front("steam"), Wait(1000)}, 1, 3},
      {"the same one reported again does not restart the second",
       {Front("steam"), Wait(600), Front("steam"), Wait(400)}, 1, 1},
      {"waits while changes are unsent, then switches once applied",
       {Front("steam"), {Step::Edit}, Wait(1000), Wait(5000), {Step::Apply}}, 1, 1},
      {"or once they are given up",
       {Front("steam"), {Step::Edit}, Wait(1000), {Step::GiveUp}}, 1, 1},
      {"a switch by hand during the second stands", {Front("steam"), Wait(500), ByHand(2), Wait(500)}, 2, 1},
      {"a switch by hand after the automatic one stands",
       {Front("steam"), Wait(1000), ByHand(2), Wait(5000)}, 2, 2},
      {"and lasts until another application comes in front",
       {Front("steam"), Wait(1000), ByHand(2), Wait(1000), Front("game-launcher"), Wait(1000)}, 0, 3},
      {"a switch by hand while waiting for unsent changes stands",
       {Front("steam"), {Step::Edit}, Wait(1000), ByHand(2), {Step::GiveUp}, Wait(1000)}, 2, 1},
      {"left alone without a default", {Front("steam"), Wait(1000), Front("xterm"), Wait(1000)}, 1, 1},
      {"the default for the others", {Front("steam"), Wait(1000), Front("xterm"), Wait(1000)}, 2, 2, 2},
      {"nothing known in front is left alone", {Front("steam"), Wait(1000), Front(""), Wait(1000)}, 1, 1, 2},
      {"waits for an absent keyboard",
       {{Step::Away}, Front("steam"), Wait(2000), {Step::Back}}, 1, 1},
      {"a new rule for the application in front applies at once",
       {Front("xterm"), Wait(1000), {Step::NewRules, "xterm", 0, 2}}, 2, 1},
      {"a new rule during the second waits for the rest of it",
       {Front("xterm"), Wait(500), {Step::NewRules, "xterm", 0, 2}, Wait(499)}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto keyboard = std::make_shared<sim::SimulatedKeyboard>();
    SilentPort port;
    KeyboardSession session(KeyboardSession::Caller::Waiting, sim::MakeSimulatedBackend(keyboard), port);
    ASSERT_EQ(session.Connect(), FindResult::Opened);
    ASSERT_TRUE(session.ReadConnectionState());
    // A stage file, so that a send counts as having sent the changes.
    ASSERT_TRUE(CreateEmptyProfile(SlotPath(0)));
    SessionTarget target(session);
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    FollowPolicy policy(target, [&now] { return now; });
    AppRules rules;
    rules.Add("steam", 1);
    rules.Add("game-*", 0);
    rules.Add("editor", 0);
    rules.defaultProfile = c.defaultProfile;
    policy.SetRules(rules);
    keyboard->ClearLog();

    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::Front:
          policy.ForegroundChanged(step.app.empty() ? ForegroundApp{} : ForegroundApp{{step.app}});
          break;
        case Step::Wait: now += std::chrono::milliseconds(step.ms); break;
        case Step::Edit: session.Configuration().SetConfigurationChanged(true); break;
        case Step::Apply: ASSERT_EQ(session.Apply(), SessionOutcome::Done); break;
        case Step::GiveUp: session.Configuration().SetConfigurationChanged(false); break;
        // As the keyboard's key or another program switches: nothing asked.
        case Step::ByHand: ASSERT_EQ(session.MakeProfileActive(step.profile), SessionOutcome::Done); break;
        case Step::Away: target.away = true; break;
        case Step::Back: target.away = false; break;
        case Step::NewRules: {
          AppRules changed = rules;
          changed.Add(step.app, step.profile);
          policy.SetRules(changed);
          break;
        }
      }
      // The caller checks at every change it hears of.
      policy.Check();
    }
    EXPECT_EQ(keyboard->DeviceInfo()[device_info::ActiveProfile], c.activeAfter);
    EXPECT_EQ(ProfileWrites(*keyboard), c.profileWrites);
    EXPECT_EQ(port.questions, 0);
  }
}

// What the tray's tooltip says: the choice in force while the profile is the one it chose.
TEST_F(FollowPolicyTest, TheChoiceInForceLastsWhileItsProfileIsActive) {
  auto keyboard = std::make_shared<sim::SimulatedKeyboard>();
  SilentPort port;
  KeyboardSession session(KeyboardSession::Caller::Waiting, sim::MakeSimulatedBackend(keyboard), port);
  ASSERT_EQ(session.Connect(), FindResult::Opened);
  SessionTarget target(session);
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  FollowPolicy policy(target, [&now] { return now; });
  AppRules rules;
  rules.Add("steam", 1);
  policy.SetRules(rules);
  policy.ForegroundChanged({{"steam"}});
  EXPECT_EQ(policy.Deadline(), now + FollowPolicy::kDwell);
  EXPECT_EQ(policy.InForce(), std::nullopt);
  now += 1s;
  policy.Check();
  EXPECT_EQ(policy.InForce(), (RuleChoice{1, "steam", "steam"}));
  EXPECT_EQ(policy.Deadline(), std::nullopt);
  ASSERT_EQ(session.MakeProfileActive(0), SessionOutcome::Done);
  EXPECT_EQ(policy.InForce(), std::nullopt);
}

}  // namespace
}  // namespace tolvaren
