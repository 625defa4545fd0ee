/*
 * Turns key assignments and macros into JSON objects and prints a JSON value as one line. Both
 * builders name keys through KeyName, so a key without a stable name shows up as null instead of
 * being left out. The builders only return values; output happens when a caller hands one to
 * printJson.
 */
#include "tools/tolvarenctl/ctl_json.h"

#include <iostream>

#include "files/utf.h"
#include "keys/stable_key_names.h"
#include "tools/tolvarenctl/ctl_actions.h"

namespace tolvaren::ctl {
namespace {

const char* KindName(KeyActionType type) {
  switch (type) {
    case KeyActionType::Default: return "default";
    case KeyActionType::Disabled: return "disabled";
    case KeyActionType::Key: return "key";
    case KeyActionType::LaunchProgram: return "program";
    case KeyActionType::PlayMacro: return "macro";
    case KeyActionType::StopMacro: return "stop-macro";
    case KeyActionType::TextBlock: return "text";
    case KeyActionType::Media: return "media";
    case KeyActionType::Function: return "function";
  }
  // The switch has no default label, so a compiler can warn when a new type lacks a word; a value
  // outside the list ends here.
  return "unknown";
}

Json KeyName(KeyCode code) {
  const std::string_view name = StableNameOfCode(code);
  return name.empty() ? Json(nullptr) : Json(std::string(name));
}

}  // namespace

// An indent of -1 keeps the whole document on one line.
void printJson(const Json& value) {
  // Invalid UTF-8 (a name read from a keyboard) is replaced, never fatal.
  std::cout << value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

Json keyAssignmentJson(KeyCode key, const KeyAction& record, const TextSlot* text) {
  Json out;
  out["key"] = KeyName(key);
  const std::optional<std::string> word = ActionWordOf(record);
  out["action"] = word ? Json(*word) : Json(nullptr);
  out["kind"] = KindName(record.Type());
  switch (record.Type()) {
    case KeyActionType::Key:
      // For this type the record's value is itself a key code.
      out["sends"] = KeyName(static_cast<KeyCode>(record.value));
      break;
    case KeyActionType::PlayMacro:
      out["macro"] = record.value;
      break;
    case KeyActionType::Function:
      // Stored counting from 0 but shown counting from 1, so a value of 0 prints as 1.
      out["function"] = record.value + 1;
      break;
    default:
      break;
  }
  // Two tests, because the pointer may be null and the slot it points to may be empty.
  if (text && *text) out["text"] = Utf16ToUtf8(**text);
  return out;
}

Json macroJson(const MacroRecord& macro) {
  Json steps = Json::array();
  for (const MacroAction& step : macro.Steps())
    steps.push_back({{"key", KeyName(step.key)},
                     {"press", step.state == static_cast<std::uint16_t>(MacroKeyState::Press)},
                     {"pause_ms", step.delay}});
  return {{"id", macro.id}, {"name", Utf16ToUtf8(macro.Name())}, {"cycles", macro.cycles}, {"steps", steps}};
}

}  // namespace tolvaren::ctl
