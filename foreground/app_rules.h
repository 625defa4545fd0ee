#pragma once
// Which onboard profile the application in front asks for: an ordered list
// of application patterns, each naming a profile, and one default for every
// other application (a profile, or none: the profile is left alone).
//
// A pattern matches an application's names without regard to (ASCII) case,
// `*` standing for any run of characters: the desktop application id, the
// Wayland app_id, or either part of the X11 WM_CLASS (instance, class). The
// first rule that matches one of them wins. Without any rule nothing follows
// the application in front, the default included.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvaren {

// The application in front, by the names its desktop gives it (an app id,
// or the WM_CLASS instance and class); empty when nothing is known of it.
struct ForegroundApp {
  std::vector<std::string> names;

  bool Known() const { return !names.empty(); }
  // The name shown for it: the first one.
  std::string Label() const { return names.empty() ? std::string() : names.front(); }
  bool operator==(const ForegroundApp&) const = default;
};

bool PatternMatches(std::string_view pattern, std::string_view name);

struct AppRule {
  std::string pattern;
  int profile = 0;  // 0..2
  bool operator==(const AppRule&) const = default;
};

// What the rules ask for an application: the profile, the pattern of the
// rule that chose it (empty when the default did) and the application's name
// it matched (its first name for the default).
struct RuleChoice {
  int profile = 0;
  std::string pattern;
  std::string name;
  bool operator==(const RuleChoice&) const = default;
};

struct AppRules {
  std::vector<AppRule> rules;
  std::optional<int> defaultProfile;  // none: leave the profile alone

  bool Enabled() const { return !rules.empty(); }
  // Appends the rule, or replaces in place the rule of the same pattern
  // (compared without regard to case).
  void Add(std::string_view pattern, int profile);
  // False when no rule has this pattern.
  bool Remove(std::string_view pattern);
  // What the rules ask for app; nothing when it is left alone.
  std::optional<RuleChoice> Choose(const ForegroundApp& app) const;
  bool operator==(const AppRules&) const = default;
};

// The rules file: an INI file of the settings store,
//   [RULES]  Default=none|1|2|3  Count=N  App1=PATTERN  Profile1=1|2|3 ...
// Profiles are counted from 1 in the file, as the user counts them. Entries
// that do not make a rule (no pattern, a profile out of range) are skipped.
std::string SerializeAppRules(const AppRules& rules);
AppRules ParseAppRules(std::string_view text);
std::filesystem::path AppRulesPath();
// A missing or unreadable file gives no rules.
AppRules LoadAppRules();
// Written whole through a temporary file renamed into place, so that a
// reader watching the file never sees half of it.
bool SaveAppRules(const AppRules& rules);

}  // namespace tolvaren
