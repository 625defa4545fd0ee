// tolvarenctl resend: the send that did not finish, made again.
#include <iostream>

#include "tools/tolvarenctl/ctl_command.h"
#include "tools/tolvarenctl/ctl_texts.h"

namespace tolvaren::ctl {

// Sends a configuration again whose earlier send did not finish. The session is asked whether one
// is left; if so, the connection state is read and ResendPending does the work, with sendFailure
// turning a bad outcome into the exit status.
constexpr char kUsage[] =
    "Usage: tolvarenctl resend [OPTION]...\n"
    "Send again the configuration of a send that did not finish (cut off by a\n"
    "signal, a killed process or a pulled keyboard), which may have left the\n"
    "keyboard holding part of it: its key maps go to the three onboard\n"
    "profiles, with its macros, and are read back, as 'tolvarenctl restore'\n"
    "does. Once the keyboard took it, it is no longer kept. Nothing is sent\n"
    "when there is no unfinished send.";

int runResend(std::span<char*> args, CommonOptions& common) {
  const ParsedArgs parsed = parseArgs(args, common, kUsage);
  if (parsed.exitNow) return *parsed.exitNow;
  if (!parsed.positional.empty()) return fail(kExitUsage, "resend takes no arguments (see --help)");

  CtlKeyboard keyboard;
  if (const auto code = keyboard.open(common)) return *code;
  // This is known only through the session, so the keyboard must be open first. Finding nothing
  // counts as success, so a script can run the command without checking beforehand.
  if (!keyboard.session().PendingSendLeft()) {
    std::cout << "No unfinished send: nothing to send again\n";
    return kExitOk;
  }
  if (!readConnectionState(keyboard)) return kExitKeyboard;

  // An empty result means the send went through, and control falls to the success line.
  if (const auto code = sendFailure(keyboard.session().ResendPending(),
                                    "the unfinished send's file cannot be loaded", "it"))
    return *code;
  std::cout << "Sent the unfinished configuration again to the keyboard's three profiles\n";
  return kExitOk;
}

}  // namespace tolvaren::ctl
