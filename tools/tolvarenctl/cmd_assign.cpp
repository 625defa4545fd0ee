// tolvarenctl assign: give keys of an onboard profile new actions.
#include <iostream>
#include <vector>

#include "config/key_map_page.h"
#include "keys/key_buttons.h"
#include "keys/stable_key_names.h"
#include "tools/tolvarenctl/ctl_actions.h"
#include "tools/tolvarenctl/ctl_edit.h"
#include "tools/tolvarenctl/ctl_lighting.h"

namespace tolvaren::ctl {

// Turns KEY=ACTION words into slot assignments and hands them to the session in a single
// AssignKeys call, so a word refused during parsing ends the command before that call. Key names
// are parsed first, without a keyboard. Once one is open, G keys are looked up in its default
// matrix, and the actions are parsed last because a macro action is resolved against the macros of
// the working configuration.
int runAssign(std::span<char*> args, CommonOptions& common) {
  int profile = 0;
  const std::string usage =
      std::string("Usage: tolvarenctl assign [OPTION]... KEY=ACTION...\n"
                  "Give each KEY (a name 'tolvarenctl keys' lists) the ACTION, by the key editor's\n"
                  "rules, then send it in one go and read it back: the active profile's key map\n"
                  "with the macros, as Apply sends, or all three profiles, as a restore sends,\n"
                  "when --profile names another one.\n") +
      ActionWordsHelp();
  const ParsedArgs parsed = parseArgs(args, common, usage, profileOptions(),
                                      [&](int id, const char* value) { return parseProfileOption(id, value, profile); });
  if (parsed.exitNow) return *parsed.exitNow;
  if (parsed.positional.empty()) return fail(kExitUsage, "assign needs at least one KEY=ACTION (see --help)");

  struct Pair {
    KeyCode key;
    std::string action;
  };
  std::vector<Pair> pairs;
  for (const std::string& arg : parsed.positional) {
    // The split is at the first '=', so an action may contain more of them: "A=B=C" gives the key
    // word "A" and the action "B=C".
    const auto equals = arg.find('=');
    if (equals == std::string::npos) return fail(kExitUsage, "'" + arg + "' is not KEY=ACTION (see --help)");
    const auto key = ParseAssignedKey(arg.substr(0, equals));
    if (const auto* reason = std::get_if<std::string>(&key)) return fail(kExitUsage, *reason);
    pairs.push_back({std::get<KeyCode>(key), arg.substr(equals + 1)});
  }

  CtlKeyboard keyboard;
  if (const auto code = openForEditing(keyboard, common)) return *code;
  KeyboardSession& session = keyboard.session();
  // 0 means that no profile was named. Named profiles count from 1 and pages from 0, so profile 3
  // is page 2.
  const int page = profile == 0 ? session.ActivePage() : profile - 1;
  // A G key is sent only where the keyboard's matrix has it.
  const KeyMapPage matrix = CurrentDefaultMatrix();
  for (const Pair& p : pairs) {
    if (!IsGKey(p.key)) continue;
    bool present = false;
    for (int position = 0; position < kKeyPositionCount; ++position)
      present = present || DecodeMatrixEntry(EntryAt(matrix, position)) == p.key;
    if (!present) return fail(kExitUsage, "this keyboard has no " + std::string(StableNameOfCode(p.key)) + " key");
  }

  std::vector<KeyboardSession::KeyAssignment> assignments;
  {
    // The inner block ends the hold on the working configuration before AssignKeys is called on
    // the same session.
    const LockedImage working = session.Configuration().Working();
    for (const Pair& p : pairs) {
      auto choice = ParseActionWord(p.action, working->macros);
      if (const auto* reason = std::get_if<std::string>(&choice)) return fail(kExitUsage, *reason);
      // The cycles go with the macro, as the macro page's cycle field sets them.
      if (const auto* macro = std::get_if<assign::Macro>(&std::get<KeyChoice>(choice)))
        for (MacroRecord& m : working->macros)
          if (m.id == macro->id) m.cycles = static_cast<std::uint8_t>(macro->cycles);
      assignments.push_back({*KeySlotOfCode(p.key), std::get<KeyChoice>(std::move(choice))});
    }
  }
  if (const int code = sendOutcome(session.AssignKeys(page, assignments)); code != kExitOk) return code;
  for (const Pair& p : pairs)
    std::cout << "Profile " << page + 1 << ": " << StableNameOfCode(p.key) << '=' << p.action << '\n';
  return kExitOk;
}

}  // namespace tolvaren::ctl
