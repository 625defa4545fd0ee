/*
 * Builds the label for a key in one pass: the key's own name, then, for an assigned key, a
 * separator and a phrase chosen by the action type. Language texts come through the lookup, and
 * without one they are simply empty. The Workspace overload only supplies the working
 * configuration's macros.
 */
#include "config/describe_key_action.h"

#include <algorithm>

#include "config/config_image.h"
#include "config/key_map_page.h"
#include "config/workspace.h"
#include "files/ini_file.h"
#include "files/language.h"
#include "files/text_keys.h"
#include "files/utf.h"

namespace tolvaren {
namespace {

std::string Text(const LangLookup& lookup, const TextKey& key) {
  return lookup ? lookup(key.key) : std::string();
}

// A function number beyond the built-in ones has no text in the language
// file, so it reads as a missing text.
std::string FunctionName(const LangLookup& lookup, std::uint32_t function) {
  const auto& names = text::kBuiltInFunctionNames;
  // The number comes from a stored record and can be any 32-bit value, so it is checked before it
  // is used as an index.
  if (function < names.size()) return Text(lookup, names[function]);
  return lookup ? std::string(kMissingText) : std::string();
}

// G keys get their number at once, so neither the namer nor the length cut applies to them: code
// 521, the first of bank B, gives "G1" just as 512 does.
std::string KeyLabel(KeyCode code, const LangLookup& lookup, const KeyNamer& names) {
  if (IsGKey(code)) return "G" + std::to_string(GKeyDisplayNumber(code));
  return CutToChars(names ? names(code) : NameOfCode(code, lookup), kKeyNameMaxChars);
}

}  // namespace

KeyDescription DescribeKeyAction(KeyCode key, const KeyAction& action, const MacroList& macros,
                                 const LangLookup& lookup, const KeyNamer& names) {
  KeyDescription d{KeyLabel(key, lookup, names), action.Type() != KeyActionType::Default};
  if (!d.assigned) return d;
  d.text += Text(lookup, text::kKeyDescriptionSeparator);
  switch (action.Type()) {
    case KeyActionType::Key:
      d.text += Text(lookup, text::kKeyDescriptionKey);
      // The value is capped before the cast, so 0x10004 becomes 0xFFFF and not the key that its
      // low bits would name.
      d.text += KeyLabel(static_cast<KeyCode>(std::min<std::uint32_t>(action.value, 0xFFFF)), lookup, names);
      d.text += ")";
      break;
    case KeyActionType::PlayMacro: {
      d.text += Text(lookup, text::kKeyDescriptionMacro);
      const auto it = std::find_if(macros.begin(), macros.end(),
                                   [&action](const MacroRecord& m) { return m.id == action.value; });
      // An id that is no longer in the list leaves the name empty, and the bracket still closes.
      if (it != macros.end()) d.text += Utf16ToUtf8(it->Name());
      d.text += ")";
      break;
    }
    case KeyActionType::Media:
      d.text += Text(lookup, text::kKeyDescriptionMedia);
      if (action.value < kMediaCount) d.text += KeyLabel(MediaTable()[action.value].code, lookup, names);
      d.text += ")";
      break;
    case KeyActionType::Function:
      d.text += Text(lookup, text::kKeyDescriptionFunction);
      d.text += FunctionName(lookup, action.value);
      d.text += ")";
      break;
    // Disabled, LaunchProgram, StopMacro, TextBlock and unknown types end after the separator, yet
    // count as assigned.
    default:
      break;
  }
  return d;
}

KeyDescription DescribeKeyAction(Workspace& workspace, KeyCode key, const KeyAction& action,
                                 const LangLookup& lookup, const KeyNamer& names) {
  // What Working() returns lives until the call has finished, so lookup and names run while it is
  // held.
  return DescribeKeyAction(key, action, workspace.Working()->macros, lookup, names);
}

}  // namespace tolvaren
