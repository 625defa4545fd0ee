#pragma once
// What the profile subcommands share: the language texts, a message port
// that prints them, and the reads the desktop program makes when the
// keyboard connects.

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/tolvarenctl/ctl_command.h"

namespace tolvaren::ctl {

// Reads the keyboard's default matrix (which then serves the key-map
// conversions) and its macro capacity, as the desktop program does at
// connection. Nothing on failure (the reason is printed).
std::optional<std::size_t> readConnectionState(CtlKeyboard& keyboard);
// The default matrix alone (for the commands that need no macro capacity);
// false on failure (the reason is printed).
bool readDefaultMatrixState(CtlKeyboard& keyboard);

// The language texts are looked up in: GetLanguageIndex(). The first call
// says on standard error when that language file is missing or lacks texts
// (in English: the file cannot word it), once per run.
int languageIndex();

// Parses the arguments of a subcommand that takes one FILE into file; the
// exit code when the subcommand ends here (--help, a usage error).
std::optional<int> parseFileArgument(std::span<char*> args, CommonOptions& common, const std::string& usage,
                                     std::string& file);

// Exit code 2 with the reason when file is not a valid profile file.
std::optional<int> rejectInvalidProfileFile(const std::string& file);

// How a send of all three profiles ended, for the exit status: nothing when
// it was done, else the code, with the reason on standard error. `refused`
// says why the file could not be loaded; `notKept` what the keyboard's
// memory differs from when the read-back found it did not keep the send.
std::optional<int> sendFailure(SessionOutcome outcome, const std::string& refused, const std::string& notKept);

}  // namespace tolvaren::ctl
