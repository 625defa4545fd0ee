// tolvarenctl keycolors: send the per-key colours of a profile's user lighting file.
#include <charconv>
#include <iostream>
#include <string_view>

#include "config/lighting_controller.h"
#include "files/paths.h"
#include "tools/tolvarenctl/ctl_lighting.h"

namespace tolvaren::ctl {

namespace {

// Sends a stored set of per-key colours from a profile's user lighting file to the keyboard
// through the lighting controller. The profile is selected first, because both the file and the
// present user mode belong to it. Then either the named user mode is selected or the present one
// is loaded, and the controller's state afterwards tells which mode was sent.
constexpr int kOptUserMode = 1101;

const char* kUsage =
    "Usage: tolvarenctl keycolors [OPTION]...\n"
    "Send the per-key colours of an onboard profile's user lighting file\n"
    "(UserDengColor_<N-1>.userd in the user data folder) to the keyboard: those of\n"
    "its present user mode, or of the user mode named with --user-mode, which then\n"
    "becomes the present one. The keyboard shows them in the per-key mode.";

}  // namespace

int runKeyColors(std::span<char*> args, CommonOptions& common) {
  int profile = 0;
  int userMode = 0;  // 1..10, 0 = the present one
  std::vector<OptionSpec> options(profileOptions().begin(), profileOptions().end());
  options.push_back({"user-mode", required_argument, kOptUserMode,
                     "      --user-mode U           user mode 1 to 10 (section Mode<U-1> of the file)"});
  const ParsedArgs parsed = parseArgs(args, common, kUsage, options, [&](int id, const char* value) {
    if (id != kOptUserMode) return parseProfileOption(id, value, profile);
    const std::string_view text(value);
    // The whole text must be a number: "3x" stops at the x and is refused, as are 0 and anything
    // above the last user mode.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), userMode);
    return error == std::errc() && end == text.data() + text.size() && userMode >= 1 && userMode <= kUserModeCount;
  });
  if (parsed.exitNow) return *parsed.exitNow;
  if (!parsed.positional.empty()) return fail(kExitUsage, "keycolors takes no arguments (see --help)");

  CtlKeyboard keyboard;
  if (const auto code = keyboard.open(common)) return *code;
  EnsureUserDataFolder();  // a first run gets the shipped user modes, as in the desktop program
  NoLightingView view;
  LightingController& lighting = keyboard.session().Lighting(view, 0);
  if (const auto code = selectProfile(keyboard, lighting, profile)) return *code;

  // Fetched after selectProfile, since the profile in the controller's state decides which file
  // this is.
  UserLightingFile& file = lighting.File(lighting.State().profile);
  // The option counts from 1 and the controller from 0, so --user-mode 4 selects mode 3, the
  // section Mode3.
  const LightingWrite r = userMode != 0 ? lighting.SelectUserMode(userMode - 1) : lighting.LoadUserMode();
  if (r != result::Success) return fail(kExitKeyboard, "the keyboard refused the per-key colours");
  // Read after the send, as selecting a mode changes the present one.
  const int present = lighting.State().userMode;
  std::cout << "Profile " << lighting.State().profile + 1 << ": sent user mode " << present + 1 << " ("
            << file.ModeName(present) << ") of " << file.Path().string() << '\n';
  return kExitOk;
}

}  // namespace tolvaren::ctl
