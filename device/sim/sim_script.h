#pragma once
// A small script that drives the simulated keyboard from outside the program
// under test (tolvarenctl --sim-script), so that unplugging, replugging and
// the keyboard's own events can be shown and tested end to end:
//
//   "wait 500; event 0x1811; wait 200; unplug; wait 1500; plug"
//
// Steps, separated by ';' or new lines: wait MS, unplug, plug, deny (opening
// is refused as a permission problem), allow, event CODE (decimal or 0x hex).

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "device/sim/simulated_keyboard.h"

namespace tolvaren::sim {

struct ScriptStep {
  enum class Kind { Wait, Unplug, Plug, Deny, Allow, Event };
  Kind kind = Kind::Wait;
  std::uint32_t value = 0;  // milliseconds of a wait, code of an event

  bool operator==(const ScriptStep&) const = default;
};

// The steps, or nothing with the reason in *error when a step is malformed.
std::optional<std::vector<ScriptStep>> ParseScript(std::string_view text, std::string* error = nullptr);

// Plays the steps in order on the keyboard; returns early once stop is requested.
void PlayScript(SimulatedKeyboard& keyboard, std::span<const ScriptStep> steps, std::stop_token stop);

}  // namespace tolvaren::sim
