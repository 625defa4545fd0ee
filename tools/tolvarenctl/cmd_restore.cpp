// tolvarenctl restore: a profile file onto the keyboard's three profiles.
#include <iostream>

#include "tools/tolvarenctl/ctl_command.h"
#include "tools/tolvarenctl/ctl_texts.h"

namespace tolvaren::ctl {

// Sends a profile file's key maps and macros to the keyboard. The path runs through three gates,
// each of which ends the command with its own exit status: the file check, opening the keyboard
// and reading its connection state. Only then does RestoreFile send.
constexpr char kUsage[] =
    "Usage: tolvarenctl restore [OPTION]... FILE\n"
    "Check the profile file FILE and send its key maps to the keyboard's\n"
    "three onboard profiles, with its macros. An invalid file leaves the\n"
    "keyboard untouched. The keyboard is then read back; when it did not keep\n"
    "what was sent, the exit status is 1 (the setting ReadBackCheck=0 in the\n"
    "[PROFILES] section of the settings turns the check off).\n"
    "Until the send has ended, the file is kept as an unfinished send: when it\n"
    "is cut off (SIGINT, SIGTERM, the process killed, the keyboard pulled),\n"
    "'tolvarenctl info' reports it and 'tolvarenctl resend' sends it again.";

int runRestore(std::span<char*> args, CommonOptions& common) {
  std::string file;
  if (const auto code = parseFileArgument(args, common, kUsage, file)) return *code;

  // The file is checked before the keyboard is even opened.
  if (const auto code = rejectInvalidProfileFile(file)) return *code;

  CtlKeyboard keyboard;
  if (const auto code = keyboard.open(common)) return *code;
  if (!readConnectionState(keyboard)) return kExitKeyboard;

  // RestoreFile is given the path and not the contents checked above, so loading can still fail at
  // this point; the second argument is the message for that case.
  if (const auto code = sendFailure(keyboard.session().RestoreFile(file),
                                    file + ": cannot be loaded (it is shorter than its header says)", "the file"))
    return *code;
  std::cout << "Restored " << file << " to the keyboard's three profiles\n";
  return kExitOk;
}

}  // namespace tolvaren::ctl
