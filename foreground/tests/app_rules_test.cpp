// The rules: pattern matching, the choice for an application, editing, and
// the rules file.
#include "foreground/app_rules.h"

#include <gtest/gtest.h>

#include <fstream>

#include "files/tests/app_fixture.h"
#include "foreground/foreground_watcher.h"

namespace tolvaren {
namespace {

}  // namespace

// Both printers stand outside the unnamed namespace because GoogleTest finds PrintTo by
// argument-dependent lookup in the type's own namespace, tolvaren. Without them a failed
// comparison would not show the rules in readable form.
void PrintTo(const AppRules& rules, std::ostream* out) { *out << SerializeAppRules(rules); }
void PrintTo(const RuleChoice& choice, std::ostream* out) { *out << choice.profile << " for " << choice.pattern << " (" << choice.name << ")"; }

namespace {

TEST(PatternMatches, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // The rows with several stars exercise the return to the last star. "ab*ab" fails on "aba"
  // because the leading "ab" uses two characters and leaves one for the closing "ab"; doubled
  // stars act as one.
  const Case cases[] = {
      {"steam", "steam", true},
      {"steam", "Steam", true},
      {"STEAM", "steam", true},
      {"steam", "steamwebhelper", false},
      {"steam*", "steamwebhelper", true},
      {"*helper", "steamwebhelper", true},
      {"*web*", "steamwebhelper", true},
      {"s*m*r", "steamwebhelper", true},
      {"s*x*r", "steamwebhelper", false},
      {"*", "anything", true},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"a", "", false},
      {"org.*.Tolvaren", "org.tolvaren.Tolvaren", true},
      {"org.*.Tolvaren", "org.tolvaren.Tolvaren2", false},
      {"**a**", "bab", true},
      {"ab*ab", "abab", true},
      {"ab*ab", "aba", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the message names
  // the row.
  for (const Case& c : cases) {
    EXPECT_EQ(PatternMatches(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

TEST(AppRulesChoose, FirstMatchingRuleOfAnyNameWinsElseTheDefault) {
  AppRules rules;
  rules.Add("steam*", 1);
  rules.Add("*fox*", 2);
  rules.Add("firefox", 0);  // never reached: the rule above matches first
  const ForegroundApp steam{{"steam"}};
  const ForegroundApp firefox{{"Navigator", "firefox"}};  // WM_CLASS instance, class
  const ForegroundApp xterm{{"xterm", "XTerm"}};
  EXPECT_EQ(rules.Choose(steam), (RuleChoice{1, "steam*", "steam"}));
  // "Navigator" does not match, so the second name is tried before the next rule, and the choice
  // carries the name that matched.
  EXPECT_EQ(rules.Choose(firefox), (RuleChoice{2, "*fox*", "firefox"}));
  EXPECT_EQ(rules.Choose(xterm), std::nullopt);  // left alone
  EXPECT_EQ(rules.Choose(ForegroundApp{}), std::nullopt);
  rules.defaultProfile = 0;
  // A choice made by the default has an empty pattern and the application's first name, "xterm"
  // and not "XTerm".
  EXPECT_EQ(rules.Choose(xterm), (RuleChoice{0, "", "xterm"}));
  EXPECT_EQ(rules.Choose(ForegroundApp{}), std::nullopt);  // nothing known: nothing to follow

  // Without any rule, the default is not followed either.
  AppRules onlyDefault;
  onlyDefault.defaultProfile = 2;
  EXPECT_EQ(onlyDefault.Choose(xterm), std::nullopt);
}

TEST(AppRulesEdit, AddReplacesInPlaceAndRemoveIgnoresCase) {
  AppRules rules;
  rules.Add("steam", 1);
  rules.Add("firefox", 0);
  rules.Add("STEAM", 2);
  // "STEAM" changes the profile from 1 to 2, but the rule stays first and keeps its lower-case
  // spelling.
  EXPECT_EQ(rules.rules, (std::vector<AppRule>{{"steam", 2}, {"firefox", 0}}));
  EXPECT_TRUE(rules.Remove("Steam"));
  EXPECT_FALSE(rules.Remove("steam"));
  EXPECT_EQ(rules.rules, (std::vector<AppRule>{{"firefox", 0}}));
}

class AppRulesFileTest : public testing::AppFixture {};

TEST_F(AppRulesFileTest, SavedRulesLoadAsTheyWere) {
  EXPECT_EQ(LoadAppRules(), AppRules{});  // no file yet
  AppRules rules;
  rules.Add("steam", 1);
  // The outer spaces are part of the pattern and must survive the file.
  rules.Add(" spaced name ", 2);
  rules.Add("org.gnome.*", 0);
  rules.defaultProfile = 2;
  ASSERT_TRUE(SaveAppRules(rules));
  // Equality covers the order of the rules too, since order decides which one wins.
  EXPECT_EQ(LoadAppRules(), rules);
  // An empty default is written as "none" and must read back as empty. Removing the first rule
  // also makes the others move up one number in the file.
  rules.defaultProfile.reset();
  rules.Remove("steam");
  ASSERT_TRUE(SaveAppRules(rules));
  EXPECT_EQ(LoadAppRules(), rules);
}

// Of the five entries counted, only 1 and 5 make rules: App2 is empty, Profile3 is out of range
// and App4 has no profile. App6 lies beyond Count, so it is not looked up. The gaps do not end the
// reading, and the surviving profiles 2 and 3 become 1 and 2.
TEST(AppRulesFile, EntriesThatMakeNoRuleAreSkipped) {
  const AppRules rules = ParseAppRules(
      "[RULES]\nDefault=7\nCount=5\nApp1=steam\nProfile1=2\nApp2=\nProfile2=1\n"
      "App3=nothing\nProfile3=4\nApp4=noprofile\nApp5=last\nProfile5=3\nApp6=beyond\nProfile6=1\n");
  EXPECT_EQ(rules.rules, (std::vector<AppRule>{{"steam", 1}, {"last", 2}}));
  EXPECT_EQ(rules.defaultProfile, std::nullopt);
  // The digits stop being read at 9999, the loop is held to 1000, and the numbers without entries
  // are passed over.
  EXPECT_EQ(ParseAppRules("[RULES]\nCount=99999999999999999999\nApp1=a\nProfile1=1\n").rules.size(), 1u);
  EXPECT_EQ(ParseAppRules("garbage\n\0\xff"), AppRules{});
}

TEST(WatcherCandidates, InTheOrderOfTheDesktops) {
  using K = WatcherKind;
  struct Case {
    const char* name;
    DesktopEnvironment environment;
    std::vector<K> kinds;
  };
  // The first row names all three displays and sockets, yet DISPLAY adds nothing there because the
  // session is Wayland. In the "empty values" row the empty socket and Wayland names are ignored,
  // which leaves X11.
  const Case cases[] = {
      {"sway", {{"SWAYSOCK", "/run/s"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}}, {K::SwayIpc, K::Bus}},
      {"i3", {{"I3SOCK", "/run/i"}, {"DISPLAY", ":0"}}, {K::SwayIpc, K::X11}},
      // XWayland's display only sees X clients: never the X11 watcher.
      {"other Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, {K::Bus}},
      {"Wayland session type", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, {K::Bus}},
      {"X11", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, {K::X11}},
      {"empty values", {{"SWAYSOCK", ""}, {"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":1"}}, {K::X11}},
      {"nothing", {}, {}},
  };
  // Comparing whole vectors checks the order of the attempts as well as their kinds.
  for (const Case& c : cases) EXPECT_EQ(WatcherCandidates(c.environment), c.kinds) << c.name;
}

}  // namespace
}  // namespace tolvaren
