// tolvarenctl macro add|rename|delete: change the keyboard's macros as the
// key editor's macro page does, then send them.
#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>

#include "config/macro_editing.h"
#include "files/language.h"
#include "files/text_keys.h"
#include "files/utf.h"
#include "keys/stable_key_names.h"
#include "tools/tolvarenctl/ctl_edit.h"
#include "tools/tolvarenctl/ctl_texts.h"

namespace tolvaren::ctl {
namespace {

// Adds, renames or deletes one macro and sends the changed list to the keyboard. The arguments are
// checked and the steps built before a keyboard is opened. The working configuration is then
// copied, a MacroListEditor is loaded with the copy's macros and edited, and StoreMacros sends
// what the editor holds. Success lines come only after that send and use values taken before it,
// except for the list of freed keys, which compares the old copy with the new working image.
constexpr int kOptName = 1000;
// Like the other ids here, it lies above the range of a char, so it cannot be mistaken for a short
// option's letter.
constexpr int kOptCycles = 1001;
constexpr int kOptType = 1002;
constexpr int kOptPause = 1003;

constexpr char kUsage[] =
    "Usage: tolvarenctl macro add [OPTION]... STEPS...\n"
    "       tolvarenctl macro add [OPTION]... --type TEXT\n"
    "       tolvarenctl macro rename [OPTION]... N NAME\n"
    "       tolvarenctl macro delete [OPTION]... N\n"
    "Add, rename or delete a macro of the keyboard (N as 'macros' numbers them), then\n"
    "send the macros and read them back. STEPS are +KEY (press), -KEY (release) and\n"
    "after a step the pause in milliseconds before the next one (rounded down to\n"
    "tens, at most 40000), e.g. '+H 50 -H 30 +I 50 -I 0' (KEY as 'tolvarenctl keys'\n"
    "names them; give the steps as one argument or after --). --type TEXT types the\n"
    "text on a US layout instead. Keys that played a deleted macro get their own\n"
    "function back, and are listed. A macro that does not fit the keyboard's macro\n"
    "memory is refused with the bytes it needs and the bytes free (exit status 2).";

// One key transition. ParseSteps and StepsOfText both produce these, so runMacro feeds the editor
// the same way for either.
struct Step {
  KeyCode key;
  MacroKeyState state;
  // Milliseconds between this step and the next one.
  std::uint32_t pause;
};

// "+H 50 -H 30" into steps, or the reason it cannot be read.
std::variant<std::vector<Step>, std::string> ParseSteps(const std::vector<std::string>& words) {
  std::vector<Step> steps;
  std::string all;
  // Joining the words and splitting them again makes one quoted argument equal to several: "+H 50"
  // and "-H" become "+H 50 -H ", which gives three tokens. The added space keeps the last token of
  // one word apart from the first of the next.
  for (const std::string& w : words) all += w + ' ';
  std::istringstream in(all);
  std::string token;
  while (in >> token) {
    // The sign is tested before the digits, so "+1" presses the key named 1 and "-5" releases the
    // key named 5; it is not a negative pause.
    if (token[0] == '+' || token[0] == '-') {
      const std::optional<KeyCode> key = CodeOfStableName(token.substr(1));
      // A key for which IsGKey holds is refused like an unknown name, so no step built here
      // contains one.
      if (!key || IsGKey(*key)) return "unknown key in the step '" + token + "' (see 'tolvarenctl keys')";
      steps.push_back({*key, token[0] == '+' ? MacroKeyState::Press : MacroKeyState::Release, 0});
    } else if (std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      // A pause is written into the step before it, and back() on an empty vector is undefined, so
      // a leading pause has to stop here.
      if (steps.empty()) return "a pause comes after a step, not first: '" + token + "'";
      // Of two pauses in a row the later one counts: "+H 50 30" leaves 30 in the step.
      steps.back().pause = PauseOfText(token).ms;
    } else {
      return "a step is +KEY, -KEY or a pause in ms, not '" + token + "'";
    }
  }
  if (steps.empty()) return std::string("a macro needs steps or --type TEXT (see --help)");
  return steps;
}

// The keys that type a character on a US layout; shift when it is shifted.
std::optional<std::pair<KeyCode, bool>> KeyOfCharacter(char c) {
  // The three tables share one index: '%' is at 5 in kShifted, and kNames[5] is "5", the key typed
  // with shift. An entry added to one table must keep the others aligned.
  static const std::string_view kPlain = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./ ";
  // One character shorter than kPlain, since the space at its end has no shifted partner here; an
  // index found here still lies within kNames.
  static const std::string_view kShifted = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>?";
  static const char* const kNames[] = {
      "Grave", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "Minus", "Equal", "Q", "W", "E", "R",
      "T", "Y", "U", "I", "O", "P", "LeftBracket", "RightBracket", "Backslash", "A", "S", "D", "F", "G",
      "H", "J", "K", "L", "Semicolon", "Quote", "Z", "X", "C", "V", "B", "N", "M", "Comma", "Period",
      "Slash", "Space"};
  // The lookup is dereferenced directly, here and below, so each name used must be one that
  // CodeOfStableName knows.
  if (c == '\n') return std::pair{*CodeOfStableName("Enter"), false};
  if (c == '\t') return std::pair{*CodeOfStableName("Tab"), false};
  if (const auto i = kPlain.find(c); i != std::string_view::npos) return std::pair{*CodeOfStableName(kNames[i]), false};
  if (const auto i = kShifted.find(c); i != std::string_view::npos)
    return std::pair{*CodeOfStableName(kNames[i]), true};
  return std::nullopt;
}

// Shift is pressed and released around each shifted character separately, so "Hi" takes six steps:
// four for the H and two for the i. Each step first gets the same pause.
std::variant<std::vector<Step>, std::string> StepsOfText(std::string_view text, std::uint32_t pause) {
  std::vector<Step> steps;
  for (char c : text) {
    const auto key = KeyOfCharacter(c);
    // The text is walked byte by byte, so a UTF-8 character outside ASCII stops at its first byte.
    if (!key) return "cannot type '" + std::string(1, c) + "' (--type takes printable ASCII)";
    if (key->second) steps.push_back({key::kLeftShift, MacroKeyState::Press, pause});
    steps.push_back({key->first, MacroKeyState::Press, pause});
    steps.push_back({key->first, MacroKeyState::Release, pause});
    if (key->second) steps.push_back({key::kLeftShift, MacroKeyState::Release, pause});
  }
  if (steps.empty()) return std::string("--type needs a text");
  if (steps.size() > std::size_t(kMaxMacroActions)) return "the text takes more than " + std::to_string(kMaxMacroActions) + " steps";
  // No step follows the last release, so it needs no wait: "a" with a pause of 50 becomes press
  // 50, release 0.
  steps.back().pause = 0;
  return steps;
}

// Compares the id's decimal text, so nothing has to be parsed and "07" does not find id 7. The
// result is an index into the list, not an id: with ids 1 and 3, "3" gives 1.
std::optional<int> PositionOfId(const MacroList& macros, const std::string& text) {
  const auto it = std::find_if(macros.begin(), macros.end(),
                               [&](const MacroRecord& m) { return std::to_string(m.id) == text; });
  if (it == macros.end()) return std::nullopt;
  return static_cast<int>(it - macros.begin());
}

void PrintMemory(const MacroList& macros, std::size_t capacity) {
  const MacroMemoryUse use = MeasureMacroMemory(macros, capacity);
  std::cout << "Macro memory: " << use.sizes.full << " of " << capacity << " bytes (" << use.sizes.bare
            << " without names)\n";
}

}  // namespace

// Returns the exit status. Until StoreMacros the change exists in the editor alone, so a refusal
// on the way there sends no macro.
int runMacro(std::span<char*> args, CommonOptions& common) {
  std::string name;
  // Optional, so that --type with an empty text still counts as given and gets the message of
  // StepsOfText, not the one about missing steps.
  std::optional<std::string> typed;
  int cycles = 1;
  std::uint32_t pause = kFixedRecordedPauseMs;
  const OptionSpec options[] = {
      {"name", required_argument, kOptName, "      --name NAME             add: the new macro's name (default: the next free one)"},
      {"cycles", required_argument, kOptCycles, "      --cycles N              add: how often it plays, 1 to 255 (default 1)"},
      {"type", required_argument, kOptType, "      --type TEXT             add: steps that type TEXT"},
      {"pause", required_argument, kOptPause, "      --pause MS              with --type: the pause after each step (default 50)"},
  };
  const ParsedArgs parsed = parseArgs(args, common, kUsage, options, [&](int id, const char* value) {
    const std::string v = value ? value : "";
    // At most five digits, so std::stoi below sees no more than 99999 and cannot throw.
    const bool digits = !v.empty() && v.size() < 6 && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
    switch (id) {
      case kOptName: name = v; return !v.empty();
      // Anything that is not a short number becomes 0, which the range test then refuses along
      // with real values outside 1 to 255.
      case kOptCycles: cycles = digits ? std::stoi(v) : 0; return cycles >= kMinMacroCycles && cycles <= kMaxMacroCycles;
      case kOptType: typed = v; return true;
      case kOptPause: pause = digits ? PauseOfText(v).ms : 0; return digits;
      default: return false;
    }
  });
  if (parsed.exitNow) return *parsed.exitNow;
  const std::vector<std::string>& words = parsed.positional;
  if (words.empty()) return fail(kExitUsage, "macro needs add, rename or delete (see --help)");
  const std::string& action = words.front();
  const std::vector<std::string> rest(words.begin() + 1, words.end());

  std::vector<Step> steps;
  if (action == "add") {
    if (typed && !rest.empty()) return fail(kExitUsage, "give steps or --type, not both");
    auto parsedSteps = typed ? StepsOfText(*typed, pause) : ParseSteps(rest);
    if (const auto* reason = std::get_if<std::string>(&parsedSteps)) return fail(kExitUsage, *reason);
    steps = std::get<std::vector<Step>>(std::move(parsedSteps));
    // StepsOfText has checked this limit itself; for steps given as words this is the first check.
    if (steps.size() > std::size_t(kMaxMacroActions))
      return fail(kExitUsage, "a macro holds at most " + std::to_string(kMaxMacroActions) + " steps");
  } else if (action == "rename") {
    if (rest.size() != 2 || rest[1].empty()) return fail(kExitUsage, "macro rename takes N and NAME (see --help)");
  } else if (action == "delete") {
    if (rest.size() != 1) return fail(kExitUsage, "macro delete takes N (see --help)");
  } else {
    return fail(kExitUsage, "unknown macro action '" + action + "' (add, rename or delete)");
  }

  CtlKeyboard keyboard;
  if (const auto code = openForEditing(keyboard, common)) return *code;
  KeyboardSession& session = keyboard.session();
  const std::size_t capacity = session.MacroCapacity();
  MacroListEditor editor(Utf8ToUtf16(GetText(text::kNewMacroNamePrefix, languageIndex())));
  std::unique_ptr<const ConfigImage> copy;
  {
    // The LockedImage lives only in this block, so it is gone before StoreMacros runs. The copy
    // stays, for the lookup by id and for finding the keys that a deletion changed.
    const LockedImage working = session.Configuration().Working();
    copy = std::make_unique<const ConfigImage>(*working);
  }
  const ConfigImage& before = *copy;
  editor.Load(before.macros);

  if (action == "add") {
    // Must come first, as the calls after it work on the selected macro.
    if (!editor.Add()) return fail(kExitUsage, "the keyboard holds " + std::to_string(kMaxMacros) + " macros already");
    if (!name.empty()) editor.RenameSelected(Utf8ToUtf16(name));
    editor.SetCycles(cycles);
    // The steps go in with pause 0 and get their pauses in a second pass by index. This relies on
    // InsertStep putting each step behind the previous one, so that index i means the same step in
    // both lists.
    for (std::size_t i = 0; i < steps.size(); ++i) editor.InsertStep(steps[i].key, steps[i].state, 0);
    for (std::size_t i = 0; i < steps.size(); ++i) editor.SetStepPause(int(i), steps[i].pause);
    const MacroMemoryUse use = MeasureMacroMemory(editor.Macros(), capacity);
    if (use.fit == MacroAreaFit::DoesNotFit) {
      // Both figures leave names out. With a capacity of 1000, 900 used before and 1040 after, the
      // message says 140 needed and 100 free. The comparison below keeps the unsigned subtraction
      // from wrapping when the old list already exceeds the capacity.
      const std::size_t used = MacroAreaSizes(before.macros).bare;
      return fail(kExitUsage, "the macro does not fit the keyboard's macro memory: it needs " +
                                  std::to_string(use.sizes.bare - used) + " bytes, " +
                                  std::to_string(capacity > used ? capacity - used : 0) + " are free");
    }
  } else {
    // Looked up in the list the editor was loaded with, so the position fits Select.
    const std::optional<int> position = PositionOfId(before.macros, rest[0]);
    if (!position) return fail(kExitUsage, "the keyboard holds no macro " + rest[0] + " (see 'tolvarenctl macros')");
    editor.Select(*position);
    if (action == "rename") editor.RenameSelected(Utf8ToUtf16(rest[1]));
    else editor.DeleteSelected();
  }
  // The line to print and the list are taken before the send, so they do not depend on what
  // StoreMacros does with the editor. Afterwards this pointer is only tested for null.
  const MacroRecord* added = action == "add" ? editor.Selected() : nullptr;
  const std::string addedLine =
      added ? "Added macro " + std::to_string(added->id) + ": " + Utf16ToUtf8(added->Name()) : std::string();
  const MacroList after = editor.Macros();

  if (const int code = sendOutcome(session.StoreMacros(editor)); code != kExitOk) return code;
  if (added) std::cout << addedLine << '\n';
  if (action == "rename") {
    // The rename has to leave the id alone, because the macro is found again by the id the user
    // typed.
    const MacroRecord& renamed = after[std::size_t(*PositionOfId(after, rest[0]))];
    std::cout << "Renamed macro " << renamed.id << ": " << Utf16ToUtf8(renamed.Name()) << '\n';
  }
  if (action == "delete") {
    std::cout << "Deleted macro " << rest[0] << '\n';
    // Taken anew after the send. A slot is listed when it played a macro in the old copy and has
    // the default action now; keys that still play another macro are passed over.
    const LockedImage working = session.Configuration().Working();
    for (int page = 0; page < kOnboardProfileCount; ++page)
      for (int slot = 0; slot < kKeySlotsPerPage; ++slot)
        if (before.Record(page, slot).Type() == KeyActionType::PlayMacro &&
            working->Record(page, slot).Type() == KeyActionType::Default)
          std::cout << "Profile " << page + 1 << ": " << StableNameOfCode(CodeOfKeySlot(slot))
                    << " does its own function again\n";
  }
  PrintMemory(after, capacity);
  return kExitOk;
}

}  // namespace tolvaren::ctl
