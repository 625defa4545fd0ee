// The script that drives the simulated keyboard from outside a program.

#include <gtest/gtest.h>

#include "device/sim/sim_script.h"

namespace tolvaren::sim {
namespace {

using Kind = ScriptStep::Kind;

TEST(SimScriptTest, ReadsEveryStepInOrder) {
  // A newline ends a step just as a semicolon does, which parts plug from deny here, and empty
  // steps are skipped. Numbers are hex after 0x and decimal otherwise, so 1025 must arrive as
  // 0x0401.
  const auto steps = ParseScript(" wait 500; event 0x1811;\nunplug ;; plug\n deny; allow; event 1025 ");
  ASSERT_TRUE(steps);
  const std::vector<ScriptStep> expected = {{Kind::Wait, 500}, {Kind::Event, 0x1811}, {Kind::Unplug, 0},
                                            {Kind::Plug, 0},   {Kind::Deny, 0},       {Kind::Allow, 0},
                                            {Kind::Event, 0x0401}};
  EXPECT_EQ(*steps, expected);
}

TEST(SimScriptTest, RefusesMalformedSteps) {
  // 0x10000 is one more than 16 bits hold, and "5ms" shows that text after a number spoils the
  // step.
  for (const char* text : {"wait", "wait soon", "event 0x10000", "event 0x", "unplug now", "reboot", "wait 5ms"}) {
    std::string error;
    EXPECT_FALSE(ParseScript(text, &error)) << text;
    EXPECT_NE(error.find("bad script step"), std::string::npos) << text;
  }
}

TEST(SimScriptTest, PlaysStepsOnTheKeyboard) {
  SimulatedKeyboard keyboard;
  const auto steps = ParseScript("deny; unplug");
  ASSERT_TRUE(steps);
  // Being denied and being unplugged are separate states, so the later unplug must leave the
  // denial standing.
  PlayScript(keyboard, *steps, {});
  EXPECT_TRUE(keyboard.OpenDenied());
  EXPECT_FALSE(keyboard.PluggedIn());
}

}  // namespace
}  // namespace tolvaren::sim
