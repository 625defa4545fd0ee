#include "tools/tolvarenctl/ctl_texts.h"

#include <iostream>

#include "config/key_map_page.h"
#include "device/device_conversations.h"
#include "files/language.h"
#include "files/text_format.h"
#include "profiles/profile_file.h"

namespace tolvaren::ctl {

namespace {

// The language file's text of a key, empty when it has none.
std::string languageText(std::string_view key) {
  std::string text = GetLangText(key, GetLanguageIndex());
  return text == kMissingText ? std::string() : text;
}

}  // namespace

void PrintedMessages::ShowText(std::string_view textKey) {
  const std::string text = languageText(textKey);
  std::cerr << "tolvarenctl: " << (text.empty() ? std::string(textKey) : text) << '\n';
}

void PrintedMessages::ShowFormattedText(std::string_view textKey, std::string_view argument) {
  const std::string text = languageText(textKey);
  std::cerr << "tolvarenctl: " << (text.empty() ? std::string(textKey) : FormatText(text, {argument})) << '\n';
}

std::optional<std::size_t> readConnectionState(CtlKeyboard& keyboard) {
  if (!keyboard.session().ReadConnectionState()) {
    fail(kExitKeyboard, "the keyboard did not answer");
    return std::nullopt;
  }
  return keyboard.session().MacroCapacity();
}

bool readDefaultMatrixState(CtlKeyboard& keyboard) {
  if (!keyboard.session().ReadDefaultMatrix()) {
    fail(kExitKeyboard, "the keyboard did not answer");
    return false;
  }
  return true;
}

std::optional<int> parseFileArgument(std::span<char*> args, CommonOptions& common, const std::string& usage,
                                     std::string& file) {
  const ParsedArgs parsed = parseArgs(args, common, usage);
  if (parsed.exitNow) return *parsed.exitNow;
  if (parsed.positional.size() != 1)
    return fail(kExitUsage, std::string(args[0]) + " takes one FILE (see --help)");
  file = parsed.positional.front();
  return std::nullopt;
}

std::optional<int> rejectInvalidProfileFile(const std::string& file) {
  const ProfileCheckResult check = CheckProfileFile(file);
  if (check.status == ProfileCheck::Valid) return std::nullopt;
  return fail(kExitUsage, file + ": " + check.reason);
}

}  // namespace tolvaren::ctl
