// tolvarenctl backup: the keyboard's configuration into a profile file.
#include <iostream>

#include "files/replace_file.h"
#include "profiles/config_staging.h"
#include "tools/tolvarenctl/ctl_command.h"
#include "tools/tolvarenctl/ctl_texts.h"

namespace tolvaren::ctl {

constexpr char kUsage[] =
    "Usage: tolvarenctl backup [OPTION]... FILE\n"
    "Save the key maps of the keyboard's three onboard profiles and its\n"
    "macros into the profile file FILE (.fwc). Key texts and lighting are\n"
    "not kept on the keyboard, so they are not in the file.";

int runBackup(std::span<char*> args, CommonOptions& common) {
  std::string file;
  if (const auto code = parseFileArgument(args, common, kUsage, file)) return *code;

  // Saved through a symbolic link to its file; anything but a plain file is
  // left alone rather than replaced by one.
  if (!ReplaceableTarget(file)) return fail(kExitUsage, file + " is not a regular file; nothing was saved");

  CtlKeyboard keyboard;
  if (const auto code = keyboard.open(common)) return *code;
  // The matrix decodes the key maps; the device information (the active
  // profile) is read once, with them.
  if (!readDefaultMatrixState(keyboard)) return kExitKeyboard;

  KeyboardSession& session = keyboard.session();
  std::size_t macroCount = 0;
  {
    // What the keyboard holds becomes the working configuration, which the
    // session's backup writes.
    const LockedImage working = session.Configuration().Working();
    if (!ReadKeyboardImage({session.Commands(), session.Presence().activeProfile}, *working))
      return fail(kExitKeyboard, "could not read the keyboard's configuration");
    macroCount = working->macros.size();
  }
  if (session.BackupFile(file) != SessionOutcome::Done) return fail(kExitUsage, "cannot write " + file);
  std::cout << "Saved the keyboard's key maps and " << macroCount << " macro"
            << (macroCount == 1 ? "" : "s") << " to " << file << '\n';
  return kExitOk;
}

}  // namespace tolvaren::ctl
