#pragma once
// Giving a key slot a new action: what the user picked becomes the record the
// configuration keeps, by the same rules wherever the pick was made.
#include <cstdint>
#include <optional>
#include <variant>

#include "config/key_action.h"

namespace tolvaren {

struct ConfigImage;

namespace assign {

// The key's own function.
struct Default {};
// Another key (its key code); no code, or the slot's own code, is Default.
struct Key {
  KeyCode code = 0;
};
// A mouse button or wheel code, kept as a Key record whatever slot it is on.
struct Mouse {
  KeyCode code = 0;
};
// A macro of the configuration's list; no macro (an empty list) is Default.
struct Macro {
  std::optional<std::uint32_t> id;
  std::uint16_t cycles = 1;
};
// A MediaTable index.
struct Media {
  std::uint32_t index = 0;
};
// A built-in keyboard function 0..kFunctionCount-1.
struct Function {
  std::uint32_t number = 0;
};
// Nothing: the key does nothing at all.
struct Disabled {};

}  // namespace assign

using KeyChoice = std::variant<assign::Default, assign::Key, assign::Mouse, assign::Macro, assign::Media,
                               assign::Function, assign::Disabled>;

// The record a slot gets for a choice. `current` is the slot's record now:
// what is not the assignment's (the main window's mark, the reserved word)
// is kept from it. The G-key code stays in `aux` of G-key slots except for a
// macro, whose `aux` is its cycle count.
KeyAction AssignedAction(const KeyAction& current, int slot, const KeyChoice& choice);

// Stores the choice in the slot's record of the page. The record's text
// (a launch or text record's) is dropped: it goes with the record it
// belonged to.
void AssignKey(ConfigImage& image, int page, int slot, const KeyChoice& choice);

}  // namespace tolvaren
