/*
 * Reads the keyboard's state before an edit, stopping at the first step that fails, and turns the
 * outcome of the later send into an exit code.
 */
#include "tools/tolvarenctl/ctl_edit.h"

#include "tools/tolvarenctl/ctl_texts.h"

namespace tolvaren::ctl {

std::optional<int> openForEditing(CtlKeyboard& keyboard, const CommonOptions& common) {
  if (const auto code = keyboard.open(common)) return code;
  // No message is added here: readConnectionState has printed the reason, or kept quiet because
  // the read was interrupted.
  if (!readConnectionState(keyboard)) return kExitKeyboard;
  if (keyboard.session().Reload() != SessionOutcome::Done) return fail(kExitKeyboard, "the keyboard did not answer");
  return std::nullopt;
}

int sendOutcome(SessionOutcome outcome) {
  switch (outcome) {
    case SessionOutcome::Done:
      return kExitOk;
    case SessionOutcome::NotKept:
      return fail(kExitKeyboard, "the keyboard did not keep the configuration: what it holds now differs from what was sent");
    default:
      return fail(kExitKeyboard, "the keyboard did not take the configuration");
  }
}

}  // namespace tolvaren::ctl
