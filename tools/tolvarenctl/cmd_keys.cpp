// tolvarenctl keys: the stable names of the keys, for assign and scripts.
#include <iostream>

#include "keys/stable_key_names.h"
#include "tools/tolvarenctl/ctl_json.h"

namespace tolvaren::ctl {

// Prints the program's own table of stable key names, one a line or as JSON, in the table's order.
// It opens no keyboard, so it works with none plugged in and cannot tell which of the keys a given
// keyboard has.
int runKeys(std::span<char*> args, CommonOptions& common) {
  bool json = false;
  const OptionSpec options[] = {kJsonOption};
  const ParsedArgs parsed = parseArgs(args, common,
                                      "Usage: tolvarenctl keys [OPTION]...\n"
                                      "Print the stable name of every key, one a line: English, the same in\n"
                                      "every language and desktop layout, as assign, macro and the JSON output\n"
                                      "take them. Case is ignored; bank A's G keys are G1 to G9 (A:G1 too),\n"
                                      "bank B's B:G1 to B:G9. No keyboard is needed.",
                                      options, [&json](int, const char*) { return json = true; });
  if (parsed.exitNow) return *parsed.exitNow;
  if (!parsed.positional.empty()) return fail(kExitUsage, "keys takes no arguments (see --help)");
  if (json) {
    Json keys = Json::array();
    // Only the JSON form carries the numeric key code; the text form is kept to bare names so that
    // a script can read it line by line.
    for (const StableKeyName& k : StableKeyNames()) keys.push_back({{"name", k.name}, {"code", k.code}});
    printJson({{"keys", keys}});
    return kExitOk;
  }
  for (const StableKeyName& k : StableKeyNames()) std::cout << k.name << '\n';
  return kExitOk;
}

}  // namespace tolvaren::ctl
