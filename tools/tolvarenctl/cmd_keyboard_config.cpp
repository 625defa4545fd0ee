// tolvarenctl keymap and macros: what the keyboard holds, in words.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

#include "config/describe_key_action.h"
#include "config/key_map_page.h"
#include "config/macro.h"
#include "device/device_conversations.h"
#include "files/language.h"
#include "files/text_keys.h"
#include "files/utf.h"
#include "keys/key_buttons.h"
#include "tools/tolvarenctl/ctl_command.h"
#include "tools/tolvarenctl/ctl_texts.h"
#include "tools/tolvarenctl/ctl_json.h"

namespace tolvaren::ctl {
namespace {

// Reads the keyboard's key map or macros and prints them in words or as JSON, without sending any
// change. The keymap command decodes one profile's page with the default matrix into records
// indexed by key slot, then looks up each key's record through its code. The macros command lists
// the whole macro area. Both get macros through ReadMacros, which prints its own error, so its
// callers only return the exit status.
constexpr int kOptProfile = 1000;

// The keyboard's macros, as the program reads them; nothing when the keyboard
// did not answer (the reason is printed).
std::optional<MacroList> ReadMacros(CtlKeyboard& keyboard, const LangLookup& texts) {
  std::vector<std::uint8_t> area;
  // The callback works out the area's size from its header, so the amount to read follows what the
  // keyboard states.
  const DeviceResult r = ReadWholeMacroArea(keyboard.commands(), area, [](auto header) {
    return MacroAreaStatedSize(header);
  });
  if (r != result::Success) {
    // Called for its message only. The status it returns is dropped, and the empty result tells
    // the caller to stop.
    fail(kExitKeyboard, "the keyboard did not answer");
    return std::nullopt;
  }
  return ParseMacroArea(area, Utf8ToUtf16(texts(text::kNewMacroNamePrefix.key)));
}

// Looks at every slot of the page, including slots that no printed key uses, and stops at the
// first record that plays a macro.
bool PlaysAMacro(std::span<const KeyAction> records) {
  return std::any_of(records.begin(), records.end(),
                     [](const KeyAction& r) { return r.Type() == KeyActionType::PlayMacro; });
}

}  // namespace

int runKeymap(std::span<char*> args, CommonOptions& common) {
  // Counts from 0 once set; -1 means that no profile was named and the active one is to be asked
  // for.
  int profile = -1;
  bool json = false;
  const OptionSpec options[] = {
      {"profile", required_argument, kOptProfile, "      --profile N             onboard profile 1..3 (default: the active one)"},
      kJsonOption};
  const ParsedArgs parsed = parseArgs(
      args, common,
      "Usage: tolvarenctl keymap [OPTION]...\n"
      "Print the key map the keyboard holds for an onboard profile: one line per key\n"
      "of the keyboard picture, then the G keys the keyboard has, with their assignment.\n"
      "The text names keys in the language of the settings; --json uses the stable names.",
      options, [&profile, &json](int id, const char* value) {
        // The assignment's value, true, is also the handler's answer that the option was accepted.
        if (id == kOptJson) return json = true;
        if (id != kOptProfile) return false;
        const std::string v = value ? value : "";
        // Comparing whole strings leaves just the three accepted digits, so the stoi below cannot
        // throw, and words such as "01" or "2x" are refused.
        if (v != "1" && v != "2" && v != "3") return false;
        profile = std::stoi(v) - 1;
        return true;
      });
  if (parsed.exitNow) return *parsed.exitNow;
  if (!parsed.positional.empty()) return fail(kExitUsage, "keymap takes no arguments (see --help)");

  // Only what the page printed needs: the matrix, the active profile when
  // none was named, that one page, and the macros only when a key plays one.
  CtlKeyboard keyboard;
  if (const auto code = keyboard.open(common)) return *code;
  KeyMapPage matrix{};
  if (keyboard.commands().ReadDefaultMatrix(matrix) != result::Success)
    return fail(kExitKeyboard, "the keyboard did not answer");
  // The second half runs only when no profile was named, so naming one saves this exchange with
  // the keyboard.
  if (profile < 0 && ReadActiveProfile(keyboard.commands(), profile) != result::Success)
    return fail(kExitKeyboard, "the keyboard did not answer");
  // A named profile is already in range; this guards against a number from the keyboard that is
  // not, before it is used to pick a page.
  if (profile < 0 || profile >= kOnboardProfileCount)
    return fail(kExitKeyboard, "the keyboard reports no valid active profile");
  KeyMapPage page{};
  if (keyboard.commands().ReadKeyMap(page, static_cast<unsigned>(profile)) != result::Success)
    return fail(kExitKeyboard, "the keyboard did not answer");

  const LangLookup texts = LangTextsOf(languageIndex());
  std::array<KeyAction, kKeySlotsPerPage> records{};
  // The matrix tells which key sits at each position of the page, so it has to be read before the
  // page can be turned into records.
  DecodeKeyMapPage(page, matrix, records);
  MacroList macros;
  if (PlaysAMacro(records)) {
    auto read = ReadMacros(keyboard, texts);
    if (!read) return kExitKeyboard;
    macros = std::move(*read);
  }

  if (json) {
    Json keys = Json::array();
    for (const KeyButton& button : KeyButtons()) {
      // This has to come before the slot lookup, whose result is used without a test.
      if (button.code == key::kNone) continue;  // Fn
      keys.push_back(keyAssignmentJson(button.code, records[static_cast<std::size_t>(*KeySlotOfCode(button.code))]));
    }
    // G keys are taken from the matrix and not from the button list, so only those this keyboard
    // has appear, in matrix order.
    for (int position = 0; position < kKeyPositionCount; ++position) {
      const KeyCode code = DecodeMatrixEntry(EntryAt(matrix, position));
      if (IsGKey(code)) keys.push_back(keyAssignmentJson(code, records[static_cast<std::size_t>(*KeySlotOfCode(code))]));
    }
    printJson({{"profile", profile + 1}, {"keys", keys}});
    return kExitOk;
  }
  std::cout << "Profile " << profile + 1 << '\n';
  for (const KeyButton& button : KeyButtons()) {
    if (button.code == key::kNone) continue;  // Fn
    const auto slot = static_cast<std::size_t>(*KeySlotOfCode(button.code));
    std::cout << DescribeKeyAction(button.code, records[slot], macros, texts).text << '\n';
  }
  for (int position = 0; position < kKeyPositionCount; ++position) {
    const KeyCode code = DecodeMatrixEntry(EntryAt(matrix, position));
    if (!IsGKey(code)) continue;
    // The first nine G codes are bank A and the rest bank B: an offset of 8 from the first is
    // still A, an offset of 9 is B.
    const char* bank = code - key::kFirstGKey < 9 ? "A" : "B";
    const auto slot = static_cast<std::size_t>(*KeySlotOfCode(code));
    std::cout << "Bank " << bank << ' ' << DescribeKeyAction(code, records[slot], macros, texts).text << '\n';
  }
  return kExitOk;
}

// Reads the macro area every time, unlike keymap, and prints the macros in the order they were
// parsed.
int runMacros(std::span<char*> args, CommonOptions& common) {
  bool json = false;
  const OptionSpec options[] = {kJsonOption};
  const ParsedArgs parsed = parseArgs(args, common,
                                      "Usage: tolvarenctl macros [OPTION]...\n"
                                      "Print the macros the keyboard holds, in the keyboard's order, with their\n"
                                      "steps: the key pressed (\u2193) or released (\u2191) and the pause after it.",
                                      options, [&json](int, const char*) { return json = true; });
  if (parsed.exitNow) return *parsed.exitNow;
  if (!parsed.positional.empty()) return fail(kExitUsage, "macros takes no arguments (see --help)");

  CtlKeyboard keyboard;
  if (const auto code = keyboard.open(common)) return *code;
  const LangLookup texts = LangTextsOf(languageIndex());
  const std::optional<MacroList> read = ReadMacros(keyboard, texts);
  if (!read) return kExitKeyboard;
  const MacroList& macros = *read;
  // A keyboard without macros gives an empty array here, while the text output says "No macros".
  if (json) {
    Json list = Json::array();
    for (const MacroRecord& macro : macros) list.push_back(macroJson(macro));
    printJson({{"macros", list}});
    return kExitOk;
  }
  if (macros.empty()) std::cout << "No macros\n";
  for (const MacroRecord& macro : macros) {
    // The cycle count is widened to int because a stream would write a single byte as a character.
    std::cout << "Macro " << macro.id << ": " << Utf16ToUtf8(macro.Name()) << " (cycles " << int{macro.cycles}
              << ", " << macro.count << (macro.count == 1 ? " step)\n" : " steps)\n");
    for (const MacroAction& step : macro.Steps()) {
      // Whatever is not a press is shown as a release; there is no third form for other state
      // values.
      const bool press = step.state == static_cast<std::uint16_t>(MacroKeyState::Press);
      std::cout << "  " << (press ? "\u2193 " : "\u2191 ") << NameOfCode(step.key, texts) << ", " << step.delay
                << " ms\n";
    }
  }
  return kExitOk;
}

}  // namespace tolvaren::ctl
