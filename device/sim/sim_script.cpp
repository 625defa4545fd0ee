/*
 * Turns a short text into a list of steps and plays them against a SimulatedKeyboard, in order and
 * on the calling thread. Parsing is all or nothing: one bad step rejects the whole script before
 * anything is played. For example, "wait 500; event 0x1810; unplug" becomes a wait of 500 ms,
 * event 6160 and an unplug.
 */
#include "device/sim/sim_script.h"

#include <charconv>
#include <condition_variable>
#include <mutex>

namespace tolvaren::sim {

namespace {

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The whole text must be a number that fits 32 bits: trailing characters, signs and overflow give
// nothing. The prefix is removed by hand because from_chars does not accept it; a bare "0x" stays
// decimal and fails at the x.
std::optional<std::uint32_t> Number(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::vector<ScriptStep>> ParseScript(std::string_view text, std::string* error) {
  using Kind = ScriptStep::Kind;
  std::vector<ScriptStep> steps;
  while (!text.empty()) {
    const auto end = text.find_first_of(";\n");
    const std::string_view step = Trim(text.substr(0, end));
    // The rest is cut off before the step is examined, so skipping an empty step still moves
    // forward.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (step.empty()) continue;

    const auto space = step.find_first_of(" \t");
    const std::string_view word = step.substr(0, space);
    const std::string_view arg = space == std::string_view::npos ? std::string_view{} : Trim(step.substr(space));
    const auto bad = [&] {
      if (error) *error = "bad script step '" + std::string(step) + "'";
      return std::nullopt;
    };
    if (word == "wait" || word == "event") {
      const auto value = Number(arg);
      // PlayScript narrows event codes to 16 bits, so a larger one is refused here; 0x11810 would
      // otherwise be sent as 0x1810.
      if (!value || (word == "event" && *value > 0xFFFF)) return bad();
      steps.push_back({word == "wait" ? Kind::Wait : Kind::Event, *value});
      continue;
    }
    if (!arg.empty()) return bad();
    if (word == "unplug") steps.push_back({Kind::Unplug});
    else if (word == "plug") steps.push_back({Kind::Plug});
    else if (word == "deny") steps.push_back({Kind::Deny});
    else if (word == "allow") steps.push_back({Kind::Allow});
    else return bad();
  }
  return steps;
}

void PlayScript(SimulatedKeyboard& keyboard, std::span<const ScriptStep> steps, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any wake;
  for (const ScriptStep& step : steps) {
    if (stop.stop_requested()) return;
    switch (step.kind) {
      case ScriptStep::Kind::Wait: {
        std::unique_lock lock(mutex);
        // The predicate is never true, so only the timeout or a stop request ends the wait, not a
        // spurious wakeup. After a stop, the test at the top of the loop returns before the next
        // step.
        wake.wait_for(lock, stop, std::chrono::milliseconds(step.value), [] { return false; });
        break;
      }
      case ScriptStep::Kind::Unplug: keyboard.Unplug(); break;
      case ScriptStep::Kind::Plug: keyboard.Plug(); break;
      case ScriptStep::Kind::Deny: keyboard.SetOpenDenied(true); break;
      case ScriptStep::Kind::Allow: keyboard.SetOpenDenied(false); break;
      case ScriptStep::Kind::Event: keyboard.EmitConsumerEvent(static_cast<std::uint16_t>(step.value)); break;
    }
  }
}

}  // namespace tolvaren::sim
