/*
 * Picks a profile for the application in front from an ordered list of patterns, and carries that
 * list to and from INI text. Choose runs PatternMatches over the rules; loading goes through
 * ParseAppRules, which builds the list with Add, and saving through SerializeAppRules. Profiles
 * are 0 to 2 in memory and 1 to 3 in the file, so the + 1 when writing and ProfileOfDigit when
 * reading must stay each other's inverse.
 */
#include "foreground/app_rules.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "files/ini_file.h"
#include "files/paths.h"
#include "files/replace_file.h"

namespace tolvaren {
namespace {

constexpr std::string_view kSection = "RULES";
constexpr std::string_view kDefaultName = "Default";
constexpr std::string_view kCountName = "Count";
constexpr std::string_view kNone = "none";
// More rules than anyone writes by hand: a damaged count is not followed further.
constexpr int kMaxRules = 1000;

// std::tolower is undefined for most negative values, which a plain char can hold for non-ASCII
// bytes, hence the inner cast.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Gives "3" as 2; "none", "7", "12" and empty text all give nothing.
std::optional<int> ProfileOfDigit(std::string_view text) {
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '3') return text[0] - '1';
  return std::nullopt;
}

std::string Numbered(std::string_view name, int n) { return std::string(name) + std::to_string(n); }

}  // namespace

// With "*ab" and "aab" the star first takes nothing and "a" matches, then "b" meets "a"; the star
// takes one character and "ab" matches from there.
bool PatternMatches(std::string_view pattern, std::string_view name) {
  // Greedy matching with one point to come back to: the last '*' seen.
  std::size_t p = 0, n = 0;
  std::size_t starAt = std::string_view::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() && Lower(pattern[p]) == Lower(name[n])) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      // The last star takes one more character. Earlier stars need no second try, as their
      // shortest match leaves the most of the name over.
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void AppRules::Add(std::string_view pattern, int profile) {
  for (AppRule& rule : rules) {
    // The rule keeps its old spelling and its place, and with the place its precedence.
    if (SameText(rule.pattern, pattern)) {
      rule.profile = profile;
      return;
    }
  }
  rules.push_back({std::string(pattern), profile});
}

bool AppRules::Remove(std::string_view pattern) {
  const auto kept = std::remove_if(rules.begin(), rules.end(), [&](const AppRule& rule) { return SameText(rule.pattern, pattern); });
  // Compared before the erase, which invalidates kept.
  const bool removed = kept != rules.end();
  rules.erase(kept, rules.end());
  return removed;
}

std::optional<RuleChoice> AppRules::Choose(const ForegroundApp& app) const {
  if (!Enabled() || !app.Known()) return std::nullopt;
  // Rules are the outer loop, so an earlier rule wins even when it matches only a later name.
  for (const AppRule& rule : rules) {
    for (const std::string& name : app.names) {
      if (PatternMatches(rule.pattern, name)) return RuleChoice{rule.profile, rule.pattern, name};
    }
  }
  if (defaultProfile) return RuleChoice{*defaultProfile, {}, app.Label()};
  return std::nullopt;
}

std::string SerializeAppRules(const AppRules& rules) {
  IniDocument document;
  document.Set(kSection, kDefaultName, rules.defaultProfile ? std::to_string(*rules.defaultProfile + 1) : std::string(kNone));
  int written = 0;
  for (const AppRule& rule : rules.rules) {
    // A pattern the file cannot hold (a line break) is left out.
    if (rule.pattern.find_first_of("\r\n") != std::string::npos) continue;
    // Counts only the rules written, so the numbers have no gaps and Count equals the last one.
    ++written;
    document.Set(kSection, Numbered("App", written), rule.pattern);
    document.Set(kSection, Numbered("Profile", written), std::to_string(rule.profile + 1));
  }
  document.Set(kSection, kCountName, std::to_string(written));
  return document.Serialize();
}

AppRules ParseAppRules(std::string_view text) {
  IniDocument document;
  document.Parse(text);
  AppRules rules;
  if (const auto value = document.Find(kSection, kDefaultName)) rules.defaultProfile = ProfileOfDigit(*value);
  int count = 0;
  if (const auto value = document.Find(kSection, kCountName)) {
    for (const char c : *value) {
      // The limit is tested before multiplying, so count stays at or below 10009 and cannot
      // overflow; "5x" reads as 5.
      if (c < '0' || c > '9' || count > kMaxRules) break;
      count = count * 10 + (c - '0');
    }
  }
  for (int n = 1; n <= std::min(count, kMaxRules); ++n) {
    const auto pattern = document.Find(kSection, Numbered("App", n));
    const auto profileText = document.Find(kSection, Numbered("Profile", n));
    if (!pattern || pattern->empty() || !profileText) continue;
    // Add merges patterns that differ only in case: the first one's place, the last one's profile.
    if (const auto profile = ProfileOfDigit(*profileText)) rules.Add(*pattern, *profile);
  }
  return rules;
}

std::filesystem::path AppRulesPath() { return AppProfileSettingsPath().parent_path() / "foreground-rules.ini"; }

AppRules LoadAppRules() {
  IniDocument document;
  if (!document.Load(AppRulesPath())) return {};
  return ParseAppRules(document.Serialize());
}

bool SaveAppRules(const AppRules& rules) {
  const std::filesystem::path path = AppRulesPath();
  std::error_code error;
  // A failure here does not throw or end the save; the replacement's outcome alone decides the
  // result.
  std::filesystem::create_directories(path.parent_path(), error);
  return ReplaceFileContents(path, SerializeAppRules(rules)) == ReplaceOutcome::Written;
}

}  // namespace tolvaren
