#pragma once
// tolvarenctl's JSON output: the --json option of the printing commands and
// the objects they share (a key's assignment, a macro). Names are the stable
// key names and the action words assign takes; the schema is in the manual.
#include <nlohmann/json.hpp>

#include <optional>

#include "config/config_image.h"
#include "config/macro.h"
#include "tools/tolvarenctl/ctl_command.h"

namespace tolvaren::ctl {

using Json = nlohmann::ordered_json;

inline constexpr int kOptJson = 1900;
inline constexpr OptionSpec kJsonOption{"json", no_argument, kOptJson,
                                        "      --json                  print JSON instead of text (see tolvarenctl(1))"};

// One document on one line of standard output.
void printJson(const Json& value);

// {"key": NAME, "action": WORD or null, "kind": ..., ...}: what a key does.
// text is the record's program or text, if it has one.
Json keyAssignmentJson(KeyCode key, const KeyAction& record, const TextSlot* text = nullptr);

// {"id", "name", "cycles", "steps": [{"key", "press", "pause_ms"}]}.
Json macroJson(const MacroRecord& macro);

}  // namespace tolvaren::ctl
