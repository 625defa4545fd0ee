// tolvarenctl restore: a profile file onto the keyboard's three profiles.
#include <iostream>

#include "profiles/config_staging.h"
#include "tools/tolvarenctl/ctl_command.h"
#include "tools/tolvarenctl/ctl_texts.h"

namespace tolvaren::ctl {

// A constexpr array at namespace scope has internal linkage, so it does not clash with the kUsage
// of cmd_show.cpp although it is outside an unnamed namespace.
constexpr char kUsage[] =
    "Usage: tolvarenctl restore [OPTION]... FILE\n"
    "Check the profile file FILE and send its key maps to the keyboard's\n"
    "three onboard profiles, with its macros. An invalid file leaves the\n"
    "keyboard untouched.";

// The file is loaded again by RestoreFromFile after the check, so its own load failure still has
// to be handled below.
int runRestore(std::span<char*> args, CommonOptions& common) {
  std::string file;
  if (const auto code = parseFileArgument(args, common, kUsage, file)) return *code;

  // The file is checked before the keyboard is even opened.
  if (const auto code = rejectInvalidProfileFile(file)) return *code;

  KeyboardSession session;
  if (const auto code = session.open(common)) return *code;
  // The capacity read here is passed on to the restore, so this step has to succeed before
  // anything is sent.
  const std::optional<std::size_t> capacity = readConnectionState(session);
  if (!capacity) return kExitKeyboard;

  PrintedMessages messages;
  // The exit code tells scripts which side failed: kExitUsage for the file, kExitKeyboard for the
  // device.
  switch (RestoreFromFile(session.commands(), *capacity, file, messages, nullptr)) {
    case RestoreResult::FileNotLoaded:
      return fail(kExitUsage, file + ": cannot be loaded (it is shorter than its header says)");
    case RestoreResult::SendFailed:
      return fail(kExitKeyboard, "the keyboard did not take the configuration");
    case RestoreResult::Restored:
      break;
  }
  std::cout << "Restored " << file << " to the keyboard's three profiles\n";
  return kExitOk;
}

}  // namespace tolvaren::ctl
