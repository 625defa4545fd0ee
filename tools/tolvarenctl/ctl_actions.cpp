/*
 * Turns typed action words into key choices and stored key records back into words. Both
 * directions search the same word tables, so a word added to a table is understood and printed
 * alike. Parsing returns either the choice or a message ready for the user, and printing returns
 * nothing for a record that has no word. Two kinds of value change form on the way: function
 * numbers count from 1 in words and from 0 in records, and media words pass through a consumer
 * usage to reach an index in the media table.
 */
#include "tools/tolvarenctl/ctl_actions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "config/key_map_page.h"
#include "keys/key_buttons.h"
#include "keys/stable_key_names.h"

namespace tolvaren::ctl {
namespace {

struct Word {
  std::string_view word;
  KeyCode code;
};
constexpr Word kModifiers[] = {
    {"lctrl", key::kLeftCtrl},   {"lshift", key::kLeftShift},   {"lalt", key::kLeftAlt},   {"lwin", key::kLeftWin},
    {"rctrl", key::kRightCtrl},  {"rshift", key::kRightShift},  {"ralt", key::kRightAlt},  {"rwin", key::kRightWin},
};
constexpr Word kMouse[] = {
    {"left", key::kMouseLeft}, {"right", key::kMouseRight}, {"middle", key::kMouseMiddle}};
// Wheel codes have their own table for the sake of the prefix; once parsed, they become the same
// assign::Mouse choice as the buttons.
constexpr Word kWheel[] = {{"up", key::kWheelUp}, {"down", key::kWheelDown}};

// Media words by the consumer usage the key sends.
struct MediaWord {
  std::string_view word;
  std::uint16_t usage;
};
// The words and the usages must each stay unique. Both directions take the first match, so a
// repeated usage would make a record print as a different word from the one typed.
constexpr MediaWord kMedia[] = {
    {"player", 0x0183},  {"play", 0x00CD},   {"stop", 0x00B7},     {"prev", 0x00B6},      {"next", 0x00B5},
    {"volume-down", 0x00EA}, {"volume-up", 0x00E9}, {"mute", 0x00E2}, {"home", 0x0223},   {"refresh", 0x0227},
    {"web-stop", 0x0226}, {"back", 0x0224},  {"forward", 0x0225},  {"favorites", 0x022A}, {"search", 0x0221},
    {"my-pc", 0x0194},   {"calc", 0x0192},   {"mail", 0x018A},
};

// The character goes through unsigned char because std::tolower is undefined for negative values,
// which bytes beyond ASCII can have where char is signed.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

template <class Table>
std::optional<KeyCode> Find(const Table& table, std::string_view word) {
  for (const Word& w : table)
    if (w.word == word) return w.code;
  return std::nullopt;
}

// An empty result means that the code is not in the table, so no row may have an empty word.
template <class Table>
std::string_view WordOf(const Table& table, KeyCode code) {
  for (const Word& w : table)
    if (w.code == code) return w.word;
  return {};
}

// Takes the whole text as a decimal number or refuses it. "12" gives 12, while "12x" stops before
// the end, "-1" has a sign that from_chars does not take for an unsigned type, and a number too
// large for unsigned reports an error.
std::optional<unsigned> Number(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool IsMouseCode(KeyCode code) { return !WordOf(kMouse, code).empty() || !WordOf(kWheel, code).empty(); }

}  // namespace

// The words and the range of fn are written out by hand here, while ParseActionWord takes them
// from the tables and kFunctionCount, so a change there needs the same change in this text.
const char* ActionWordsHelp() {
  return "Actions:\n"
         "  KEY                         send another key (a name that 'tolvarenctl keys' lists)\n"
         "  mod:lctrl|lshift|lalt|lwin|rctrl|rshift|ralt|rwin   a modifier key\n"
         "  mouse:left|right|middle     a mouse button\n"
         "  wheel:up|down               the mouse wheel\n"
         "  media:play|stop|prev|next|mute|volume-up|volume-down|player|mail|calc|my-pc|\n"
         "        home|search|back|forward|refresh|web-stop|favorites   a media key\n"
         "  fn:N                        built-in keyboard function N, 1 to 11\n"
         "  macro:N, macro:N*CYCLES     play macro N (as 'macros' numbers them); CYCLES,\n"
         "                              1 to 255, sets how often the macro plays\n"
         "  disabled                    the key does nothing\n"
         "  default                     the key's own function\n";
}

// Tries the words without a typed prefix first, then splits at the first colon into kind and rest.
// A known kind with an unknown rest, such as "mod:foo", matches nothing in its branch and falls
// through to the general message at the end.
std::variant<KeyChoice, std::string> ParseActionWord(std::string_view word, const MacroList& macros) {
  const std::string bad = "unknown action '" + std::string(word) + "' (see --help)";
  const std::string lower = Lower(word);
  const auto colon = lower.find(':');
  // Words that start with a: or b: contain a colon but are still looked up as stable names, not
  // split into kind and rest.
  if (colon == std::string::npos || lower.starts_with("a:") || lower.starts_with("b:")) {
    if (lower == "default") return KeyChoice{assign::Default{}};
    if (lower == "disabled") return KeyChoice{assign::Disabled{}};
    // The stable name is looked up as typed, not in the lowered form that the keywords and
    // prefixes use.
    const std::optional<KeyCode> code = CodeOfStableName(word);
    if (!code) return bad;
    if (IsGKey(*code)) return "a G key cannot be sent by another key: '" + std::string(word) + "'";
    // A mouse or wheel code reached by its stable name gives the same kind of choice as mouse: or
    // wheel: would, not a plain key.
    if (IsMouseCode(*code)) return KeyChoice{assign::Mouse{*code}};
    return KeyChoice{assign::Key{*code}};
  }
  const std::string kind = lower.substr(0, colon);
  const std::string rest = lower.substr(colon + 1);
  if (kind == "mod") {
    if (const auto code = Find(kModifiers, rest)) return KeyChoice{assign::Key{*code}};
  } else if (kind == "mouse") {
    if (const auto code = Find(kMouse, rest)) return KeyChoice{assign::Mouse{*code}};
  } else if (kind == "wheel") {
    if (const auto code = Find(kWheel, rest)) return KeyChoice{assign::Mouse{*code}};
  } else if (kind == "media") {
    for (const MediaWord& m : kMedia)
      if (m.word == rest) return KeyChoice{assign::Media{static_cast<std::uint32_t>(MediaIndexOfUsage(m.usage))}};
  } else if (kind == "fn") {
    const auto n = Number(rest);
    // The range is checked before the subtraction, since 0 - 1 would wrap around in unsigned
    // arithmetic. "fn:1" becomes function 0.
    if (n && *n >= 1 && *n <= unsigned(kFunctionCount)) return KeyChoice{assign::Function{*n - 1}};
    return "the built-in function is 1 to " + std::to_string(kFunctionCount) + ", not '" + rest + "'";
  } else if (kind == "macro") {
    // For "macro:3*5" the star is at 1, so the id is 3 and the cycles are 5. For "macro:3" there
    // is no star, and substr with npos takes the whole rest as the id.
    const auto star = rest.find('*');
    const auto id = Number(rest.substr(0, star));
    if (!id) return bad;
    const auto macro = std::find_if(macros.begin(), macros.end(), [&](const MacroRecord& m) { return m.id == *id; });
    if (macro == macros.end()) return "the keyboard holds no macro " + std::to_string(*id) + " (see 'tolvarenctl macros')";
    // Without CYCLES the macro keeps its own.
    const auto cycles = star == std::string::npos ? std::optional<unsigned>(macro->cycles) : Number(rest.substr(star + 1));
    if (!cycles) return bad;
    // The check also covers a count taken from the macro's own record, and it comes before the
    // narrowing to 16 bits.
    if (*cycles < 1 || *cycles > 255) return "a macro plays 1 to 255 times, not " + std::to_string(*cycles);
    return KeyChoice{assign::Macro{*id, static_cast<std::uint16_t>(*cycles)}};
  }
  return bad;
}

// Mouse, wheel and modifier codes share the Key record type with ordinary keys. Their tables are
// asked before the stable names, so that such a code comes out with its typed prefix.
std::optional<std::string> ActionWordOf(const KeyAction& record) {
  switch (record.Type()) {
    case KeyActionType::Default: return "default";
    case KeyActionType::Disabled: return "disabled";
    case KeyActionType::Key: {
      const auto code = static_cast<KeyCode>(record.value);
      if (const std::string_view w = WordOf(kMouse, code); !w.empty()) return "mouse:" + std::string(w);
      if (const std::string_view w = WordOf(kWheel, code); !w.empty()) return "wheel:" + std::string(w);
      if (const std::string_view w = WordOf(kModifiers, code); !w.empty()) return "mod:" + std::string(w);
      const std::string_view name = StableNameOfCode(code);
      if (name.empty()) return std::nullopt;
      return std::string(name);
    }
    case KeyActionType::PlayMacro:
      return "macro:" + std::to_string(record.value);  // the cycles are the macro's
    case KeyActionType::Media:
      // The record's value is an index into the media table and must be checked before it is used.
      // A valid index whose usage has no word in kMedia also ends in no word.
      if (record.value < kMediaCount) {
        const std::uint16_t usage = MediaTable()[record.value].usage;
        for (const MediaWord& m : kMedia)
          if (m.usage == usage) return "media:" + std::string(m.word);
      }
      return std::nullopt;
    case KeyActionType::Function: return "fn:" + std::to_string(record.value + 1);
    default: return std::nullopt;
  }
}

// G keys are accepted before the search through the key buttons, so they need no button there.
// Another code must belong to a button, which turns away names that can be sent but not assigned
// to, such as one for a code without a button.
std::variant<KeyCode, std::string> ParseAssignedKey(std::string_view name) {
  const std::optional<KeyCode> code = CodeOfStableName(name);
  if (!code) return "unknown key '" + std::string(name) + "' (see 'tolvarenctl keys')";
  if (IsGKey(*code)) return *code;
  const auto buttons = KeyButtons();
  if (std::none_of(buttons.begin(), buttons.end(), [&](const KeyButton& b) { return b.code == *code; }))
    return "'" + std::string(name) + "' is not a key of the keyboard";
  return *code;
}

}  // namespace tolvaren::ctl
