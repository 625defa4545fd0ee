#pragma once
// What the commands that change the keyboard's configuration share: the
// keyboard's configuration read as the window reads it at connection, and
// the one-line reason for a send that did not end well.
#include <optional>

#include "tools/tolvarenctl/ctl_command.h"

namespace tolvaren::ctl {

// Opens the keyboard and makes its configuration (active profile, key maps,
// macros, macro capacity) the session's working one; the exit code when
// that fails (the reason is printed).
std::optional<int> openForEditing(CtlKeyboard& keyboard, const CommonOptions& common);

// The exit code of a send's outcome, with its reason on standard error.
int sendOutcome(SessionOutcome outcome);

}  // namespace tolvaren::ctl
