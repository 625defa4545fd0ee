/*
 * Gathers the steps the subcommands have in common: wording messages, reading the keyboard's
 * state, checking a file argument and turning a send's outcome into an exit code. Helpers that
 * return an optional exit code use an empty one to mean that the command carries on. Messages are
 * looked up in the language settled by languageIndex, and fall back to the text's key when the
 * language file has no wording.
 */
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
  // The look-up reports a missing text with a marker value; turning it into an empty string gives
  // both message methods one simple test.
  std::string text = GetLangText(key, languageIndex());
  return text == kMissingText ? std::string() : text;
}

std::string_view profileCheckWords(ProfileCheck check) {
  switch (check) {
    case ProfileCheck::Valid: return "is a profile file";
    case ProfileCheck::NotFound: return "no such file";
    case ProfileCheck::CannotOpen: return "cannot be opened";
    case ProfileCheck::CannotRead: return "cannot be read";
    case ProfileCheck::TooSmall: return "too small to be a profile file";
    case ProfileCheck::TooLarge: return "too large to be a profile file";
    case ProfileCheck::NoProfileMark: return "it does not start with the profile file mark";
    case ProfileCheck::UnknownHeaderKind: return "its header is of an unknown kind";
    case ProfileCheck::TotalBelowMainBlock: return "its header gives a size below the smallest profile file";
    case ProfileCheck::WrongKeyRecordCount: return "its header gives a wrong number of key records";
    case ProfileCheck::TooManyMacros: return "its header gives more than 100 macros";
    case ProfileCheck::BadFlag: return "its header flag is not 0 or 1";
    case ProfileCheck::SizesDoNotAddUp: return "its header sizes do not add up";
    case ProfileCheck::BadChecksum: return "its header checksum is wrong";
  }
  // Only a value without a case above gets here.
  return "is not a profile file";
}

}  // namespace

int languageIndex() {
  static const int index = [] {
    const int found = GetLanguageIndex();
    if (const std::string problem = LanguageFileProblem(CheckLanguageFile(found)); !problem.empty())
      std::cerr << "tolvarenctl: " << problem << '\n';
    // The index is kept even when the file has a problem, so the command still runs and the
    // messages fall back to their keys.
    return found;
  }();
  return index;
}

void PrintedMessages::ShowText(std::string_view textKey) {
  const std::string text = languageText(textKey);
  std::cerr << "tolvarenctl: " << (text.empty() ? std::string(textKey) : text) << '\n';
}

void PrintedMessages::ShowFormattedText(std::string_view textKey, std::string_view argument) {
  const std::string text = languageText(textKey);
  // Without a wording there is no pattern to put the argument into, so the key is printed alone.
  std::cerr << "tolvarenctl: " << (text.empty() ? std::string(textKey) : FormatText(text, {argument})) << '\n';
}

std::optional<std::size_t> readConnectionState(CtlKeyboard& keyboard) {
  if (!keyboard.session().ReadConnectionState()) {
    // An interrupted read is said as an interruption.
    if (!keyboard.session().Interrupted()) fail(kExitKeyboard, "the keyboard did not answer");
    // The caller gets the same empty result for a failure and an interruption; only the printed
    // line differs.
    return std::nullopt;
  }
  return keyboard.session().MacroCapacity();
}

bool readDefaultMatrixState(CtlKeyboard& keyboard) {
  if (!keyboard.session().ReadDefaultMatrix()) {
    if (!keyboard.session().Interrupted()) fail(kExitKeyboard, "the keyboard did not answer");
    return false;
  }
  return true;
}

std::optional<int> parseFileArgument(std::span<char*> args, CommonOptions& common, const std::string& usage,
                                     std::string& file) {
  const ParsedArgs parsed = parseArgs(args, common, usage);
  // Tested before the count, since --help without a FILE must not end as a usage error.
  if (parsed.exitNow) return *parsed.exitNow;
  // No FILE and two FILEs are refused alike. The message starts with args[0], so args must not be
  // empty.
  if (parsed.positional.size() != 1)
    return fail(kExitUsage, std::string(args[0]) + " takes one FILE (see --help)");
  file = parsed.positional.front();
  return std::nullopt;
}

// A refused file is the user's to correct and gives kExitUsage; the other failures give
// kExitKeyboard. A cancelled send prints nothing here, and main puts the interruption's exit code
// in place of this one when a signal came in.
std::optional<int> sendFailure(SessionOutcome outcome, const std::string& refused, const std::string& notKept) {
  switch (outcome) {
    case SessionOutcome::Done: return std::nullopt;
    case SessionOutcome::Refused: return fail(kExitUsage, refused);
    case SessionOutcome::NotKept:
      return fail(kExitKeyboard, "the keyboard did not keep the configuration: what it holds now differs from " + notKept);
    case SessionOutcome::Cancelled: return kExitKeyboard;  // interrupted: the caller says what is left
    default: return fail(kExitKeyboard, "the keyboard did not take the configuration");
  }
}

std::optional<int> rejectInvalidProfileFile(const std::string& file) {
  const ProfileCheck check = ValidateProfileFile(file);
  if (check == ProfileCheck::Valid) return std::nullopt;
  return fail(kExitUsage, file + ": " + std::string(profileCheckWords(check)));
}

}  // namespace tolvaren::ctl
