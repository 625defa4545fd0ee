// tolvarenctl info: what the keyboard says about itself.
#include <iostream>

#include "device/device_conversations.h"
#include "tools/tolvarenctl/ctl_json.h"

namespace tolvaren::ctl {

// Reads the device information block once and reports what it holds, as text or as one JSON object
// with the same facts. The active profile, macro capacity and lighting modes come from that block,
// while the note about an unfinished send comes from the session. Nothing is printed until the
// read has succeeded, so a silent keyboard gives an error and no partial report.
int runInfo(std::span<char*> args, CommonOptions& common) {
  bool json = false;
  const OptionSpec options[] = {kJsonOption};
  const ParsedArgs parsed = parseArgs(args, common,
                                      "Usage: tolvarenctl info [OPTION]...\n"
                                      "Print the keyboard's active onboard profile, its macro capacity\n"
                                      "and the lighting modes it offers, and a line about a send to it\n"
                                      "that did not finish (repaired by 'tolvarenctl resend').",
                                      options, [&json](int, const char*) { return json = true; });
  if (parsed.exitNow) return *parsed.exitNow;
  if (!parsed.positional.empty()) return fail(kExitUsage, "info takes no arguments (see --help)");

  CtlKeyboard keyboard;
  if (const auto code = keyboard.open(common)) return *code;

  DeviceInfoBlock info{};
  if (keyboard.commands().ReadDeviceInfo(info) != result::Success)
    return fail(kExitKeyboard, "the keyboard did not answer");

  // Empty when no send was left unfinished: the JSON then has a null "unfinished_send", and the
  // text leaves the line out.
  const std::optional<PendingSend> pending = keyboard.session().PendingSendLeft();
  if (json) {
    Json modes = Json::array();
    for (std::uint8_t mode : OfferedLightingModes(info)) modes.push_back(mode);
    printJson({{"keyboard", "Halvoren Q318-RGB Keyboard"},
               {"simulated", keyboard.simulated()},
               {"active_profile", int{info[device_info::ActiveProfile]} + 1},
               {"profiles", kProfileCount},
               {"macro_capacity", MacroCapacityBytes(info)},
               {"lighting_modes", modes},
               {"unfinished_send", pending ? Json(std::string(PendingScopeWords(pending->scope))) : Json(nullptr)}});
    return kExitOk;
  }
  // The block counts profiles from 0 and people count from 1, so a stored 2 is shown as profile 3.
  std::cout << "Keyboard: Halvoren Q318-RGB Keyboard" << (keyboard.simulated() ? " (simulated)" : "") << '\n'
            << "Active profile: " << int{info[device_info::ActiveProfile]} + 1 << " of " << kProfileCount
            << '\n'
            << "Macro capacity: " << MacroCapacityBytes(info) << " bytes\n"
            << "Lighting modes:";
  // The braces turn the byte into a number for the stream, which would otherwise write it as a
  // character: mode 65 would come out as "A".
  for (std::uint8_t mode : OfferedLightingModes(info)) std::cout << ' ' << int{mode};
  std::cout << '\n';
  if (pending)
    std::cout << "Unfinished send: the keyboard may hold a partial configuration (" << PendingScopeWords(pending->scope)
              << " were being sent); repair with 'tolvarenctl resend'\n";
  return kExitOk;
}

}  // namespace tolvaren::ctl
