// tolvarenctl profile: the keyboard's active onboard profile.
#include <iostream>

#include "profiles/config_staging.h"
#include "tools/tolvarenctl/ctl_command.h"

namespace tolvaren::ctl {

int runProfile(std::span<char*> args, CommonOptions& common) {
  const ParsedArgs parsed = parseArgs(args, common,
                                      "Usage: tolvarenctl profile [OPTION]... [N]\n"
                                      "Print the keyboard's active onboard profile, or make profile N\n"
                                      "(1, 2 or 3) the active one.");
  if (parsed.exitNow) return *parsed.exitNow;
  if (parsed.positional.size() > 1) return fail(kExitUsage, "profile takes at most one number (see --help)");
  int wanted = 0;
  if (!parsed.positional.empty()) {
    const std::string& n = parsed.positional.front();
    if (n != "1" && n != "2" && n != "3") return fail(kExitUsage, "the profile is 1, 2 or 3, not '" + n + "'");
    wanted = n[0] - '0';
  }

  KeyboardSession session;
  if (const auto code = session.open(common)) return *code;
  ActiveProfileCache activeProfile;
  const KeyboardAccess keyboard{session.commands(), activeProfile};
  if (wanted != 0) {
    if (SetActiveProfile(keyboard, wanted - 1) != result::Success)
      return fail(kExitKeyboard, "the keyboard did not take the profile");
    std::cout << "Active profile: " << wanted << '\n';
    return kExitOk;
  }
  const int active = GetActiveProfile(keyboard);
  if (active < 0) return fail(kExitKeyboard, "the keyboard did not answer");
  std::cout << "Active profile: " << active + 1 << '\n';
  return kExitOk;
}

}  // namespace tolvaren::ctl
