// tolvarenctl profile: the keyboard's active onboard profile.
#include <iostream>

#include "profiles/config_staging.h"
#include "tools/tolvarenctl/ctl_json.h"

namespace tolvaren::ctl {

// Prints the keyboard's active onboard profile, or switches to the one given. The number is
// checked before the keyboard is opened, so a bad one never reaches it. Users count profiles from
// 1 and the session from 0: "2" calls SwitchProfile(1), and an active index of 0 is printed as 1.
int runProfile(std::span<char*> args, CommonOptions& common) {
  bool json = false;
  const OptionSpec options[] = {kJsonOption};
  const ParsedArgs parsed = parseArgs(args, common,
                                      "Usage: tolvarenctl profile [OPTION]... [N]\n"
                                      "Print the keyboard's active onboard profile, or make profile N\n"
                                      "(1, 2 or 3) the active one.",
                                      options, [&json](int, const char*) { return json = true; });
  if (parsed.exitNow) return *parsed.exitNow;
  if (parsed.positional.size() > 1) return fail(kExitUsage, "profile takes at most one number (see --help)");
  // 0 means no number was given; it cannot clash with a request, as only 1 to 3 pass the check
  // below.
  int wanted = 0;
  if (!parsed.positional.empty()) {
    const std::string& n = parsed.positional.front();
    if (n != "1" && n != "2" && n != "3") return fail(kExitUsage, "the profile is 1, 2 or 3, not '" + n + "'");
    wanted = n[0] - '0';
  }

  CtlKeyboard keyboard;
  if (const auto code = keyboard.open(common)) return *code;
  KeyboardSession& session = keyboard.session();
  const auto print = [json](int profile) {
    if (json) printJson({{"active_profile", profile}});
    else std::cout << "Active profile: " << profile << '\n';
  };
  if (wanted != 0) {
    if (session.SwitchProfile(wanted - 1) != SessionOutcome::Done)
      return fail(kExitKeyboard, "the keyboard did not take the profile");
    print(wanted);
    return kExitOk;
  }
  const int active = GetActiveProfile({session.Commands(), session.Presence().activeProfile});
  // Tested before 1 is added, or an index of -1 would be printed as profile 0.
  if (active < 0) return fail(kExitKeyboard, "the keyboard did not answer");
  print(active + 1);
  return kExitOk;
}

}  // namespace tolvaren::ctl
