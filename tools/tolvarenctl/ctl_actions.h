#pragma once
// Key actions written as words, as tolvarenctl's assign takes them and its
// JSON output gives them back: a stable key name (W) or a typed word
// (mod:lctrl, mouse:left, wheel:up, media:play, fn:N, macro:N, macro:N*C,
// disabled, default), so that no action can be taken for a key.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "config/key_assignment.h"
#include "config/macro.h"

namespace tolvaren::ctl {

// The choice a word stands for, or why it stands for none. Macros are named
// by their id, as `macros` lists them, and must be in the list; CYCLES is
// how often the macro plays, as the macro page's cycle field sets it for
// the macro (the keyboard keeps it with the macro, not with the key).
std::variant<KeyChoice, std::string> ParseActionWord(std::string_view word, const MacroList& macros);

// The word of a record, the one ParseActionWord reads back to it; none for
// what cannot be assigned from the command line (a program to launch, a
// text, stop macro).
std::optional<std::string> ActionWordOf(const KeyAction& record);

// A key that may be given an action: a key of the keyboard picture or a G
// key, by its stable name; none with the reason.
std::variant<KeyCode, std::string> ParseAssignedKey(std::string_view name);

// The word lists, for --help and the manual.
const char* ActionWordsHelp();

}  // namespace tolvaren::ctl
