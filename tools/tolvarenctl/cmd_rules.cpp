// tolvarenctl rules: the rules by which the keyboard's profile follows the
// application in front, as the rules dialog edits them. No keyboard is
// needed; the running tray program picks up the changed file by itself.
#include <iostream>

#include "foreground/app_rules.h"
#include "tools/tolvarenctl/ctl_json.h"

namespace tolvaren::ctl {
namespace {

// Lists or edits the rules that tie applications to keyboard profiles. Each call loads the stored
// rules, and list prints them. The other actions change the loaded rules in memory and reach one
// shared save at the end, so an error return before it leaves the stored rules as they were.
constexpr char kUsage[] =
    "Usage: tolvarenctl rules add [OPTION]... APP PROFILE\n"
    "       tolvarenctl rules remove [OPTION]... APP\n"
    "       tolvarenctl rules default [OPTION]... 1|2|3|none\n"
    "       tolvarenctl rules list [OPTION]...\n"
    "Edit the rules by which the tray program switches the keyboard's profile to\n"
    "follow the application in front, once it has stayed in front for a second.\n"
    "APP matches the desktop's application id, the Wayland app_id or either part\n"
    "of the X11 WM_CLASS, ignoring case, with * for any characters; the first\n"
    "rule that matches wins. add appends a rule, or changes the profile of the\n"
    "rule for the same APP in place. default sets the profile of every other\n"
    "application, or none to leave the profile alone (the default). Nothing\n"
    "follows until there is a rule. No keyboard is needed.";

// Turns the user's 1 to 3 into the stored 0 to 2, so "3" gives 2. The whole text is compared,
// which also refuses "", "03" and "12".
std::optional<int> ProfileArgument(const std::string& text) {
  if (text == "1" || text == "2" || text == "3") return text[0] - '1';
  return std::nullopt;
}

// Adds the 1 back to each stored profile. A missing default profile is null in the JSON and "left
// alone" in the text, so it cannot be confused with a profile number.
void PrintRules(const AppRules& rules, bool json) {
  if (json) {
    Json list = Json::array();
    for (const AppRule& rule : rules.rules) list.push_back({{"app", rule.pattern}, {"profile", rule.profile + 1}});
    printJson({{"rules", list},
               {"default", rules.defaultProfile ? Json(*rules.defaultProfile + 1) : Json(nullptr)},
               {"enabled", rules.Enabled()}});
    return;
  }
  for (const AppRule& rule : rules.rules) std::cout << rule.pattern << " -> profile " << rule.profile + 1 << '\n';
  std::cout << "Other applications: "
            << (rules.defaultProfile ? "profile " + std::to_string(*rules.defaultProfile + 1) : "left alone") << '\n';
  if (!rules.Enabled()) std::cout << "No rules: the profile does not follow the application in front.\n";
}

}  // namespace

int runRules(std::span<char*> args, CommonOptions& common) {
  bool json = false;
  const OptionSpec options[] = {kJsonOption};
  const ParsedArgs parsed = parseArgs(args, common, kUsage, options, [&json](int, const char*) { return json = true; });
  if (parsed.exitNow) return *parsed.exitNow;
  const std::vector<std::string>& words = parsed.positional;
  if (words.empty()) return fail(kExitUsage, "rules needs add, remove, default or list (see --help)");
  const std::string& action = words.front();
  // The number of words after the action. Each action checks it before it reads words[1] or
  // words[2], which would otherwise be out of range.
  const std::size_t given = words.size() - 1;

  AppRules rules = LoadAppRules();
  if (action == "list") {
    if (given != 0) return fail(kExitUsage, "rules list takes no arguments");
    PrintRules(rules, json);
    return kExitOk;
  }
  // Only list gets past --json; another action, even an unknown one, ends here before anything is
  // changed.
  if (json) return fail(kExitUsage, "--json goes with rules list");
  if (action == "add") {
    if (given != 2) return fail(kExitUsage, "rules add takes APP and PROFILE");
    const auto profile = ProfileArgument(words[2]);
    if (!profile) return fail(kExitUsage, "the profile is 1, 2 or 3, not '" + words[2] + "'");
    // A pattern with a line break is refused here, before it can get into the rules that
    // SaveAppRules writes.
    if (words[1].empty() || words[1].find_first_of("\r\n") != std::string::npos)
      return fail(kExitUsage, "APP is one line that is not empty");
    rules.Add(words[1], *profile);
  } else if (action == "remove") {
    if (given != 1) return fail(kExitUsage, "rules remove takes APP");
    // A pattern without a rule is an error and returns before the save, so a mistyped APP does not
    // pass for a removal.
    if (!rules.Remove(words[1])) return fail(kExitUsage, "no rule for '" + words[1] + "'");
  } else if (action == "default") {
    if (given != 1) return fail(kExitUsage, "rules default takes 1, 2, 3 or none");
    // An empty optional is how "leave the profile alone" is stored; 0 would mean the first
    // profile.
    if (words[1] == "none") rules.defaultProfile.reset();
    else if (const auto profile = ProfileArgument(words[1])) rules.defaultProfile = *profile;
    else return fail(kExitUsage, "the default is 1, 2, 3 or none, not '" + words[1] + "'");
  } else {
    return fail(kExitUsage, "rules needs add, remove, default or list, not '" + action + "'");
  }
  // A failed write returns kExitKeyboard although no keyboard is involved, which keeps it apart
  // from the kExitUsage of wrong arguments.
  if (!SaveAppRules(rules)) return fail(kExitKeyboard, "the rules could not be written to " + AppRulesPath().string());
  return kExitOk;
}

}  // namespace tolvaren::ctl
