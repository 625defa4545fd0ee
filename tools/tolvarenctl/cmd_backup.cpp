// tolvarenctl backup: the keyboard's configuration into a profile file.
#include <iostream>
#include <memory>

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

  KeyboardSession session;
  if (const auto code = session.open(common)) return *code;
  // The matrix decodes the key maps; the device information (the active
  // profile) is read once, with them.
  if (!readDefaultMatrixState(session)) return kExitKeyboard;

  auto image = std::make_unique<ConfigImage>();
  ActiveProfileCache activeProfile;
  if (!ReadKeyboardImage({session.commands(), activeProfile}, *image))
    return fail(kExitKeyboard, "could not read the keyboard's configuration");
  if (!WriteFileReplacing(file, SerializeProfile(*image))) return fail(kExitUsage, "cannot write " + file);
  std::cout << "Saved the keyboard's key maps and " << image->macros.size() << " macro"
            << (image->macros.size() == 1 ? "" : "s") << " to " << file << '\n';
  return kExitOk;
}

}  // namespace tolvaren::ctl
