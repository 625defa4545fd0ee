#pragma once
// Stable key names: one English word per key, fixed whatever the language
// file or the desktop's layout, for scripts (tolvarenctl's key arguments,
// its JSON output and the shell completions). A name has no blank and no
// '='; names are matched ignoring case.
//
// The G keys are "G1".."G9" (bank A) and "B:G1".."B:G9" (bank B); "A:G1"
// is read as G1 too.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "keys/key_code.h"

namespace tolvaren {

struct StableKeyName {
  KeyCode code;
  std::string_view name;
};

// Every key of the key table with its name, in key-code order (the second
// row of Right Shift, which repeats it, has none), then the 18 G keys.
std::span<const StableKeyName> StableKeyNames();

// The name of a key, empty for codes without one.
std::string_view StableNameOfCode(KeyCode code);

// The key a name stands for, ignoring case; none for unknown names.
std::optional<KeyCode> CodeOfStableName(std::string_view name);

}  // namespace tolvaren
