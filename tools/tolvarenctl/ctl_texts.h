#pragma once
// What the profile subcommands share: the language texts, a message port
// that prints them, and the reads the desktop program makes when the
// keyboard connects.

#include <cstddef>
#include <string>
#include <string_view>

#include "files/message_port.h"
#include "tools/tolvarenctl/ctl_command.h"

namespace tolvaren::ctl {

// Prints the texts the core shows as message boxes on standard error.
class PrintedMessages : public MessagePort {
 public:
  void ShowText(std::string_view textKey) override;
  void ShowFormattedText(std::string_view textKey, std::string_view argument) override;
};

// Reads the keyboard's default matrix (which then serves the key-map
// conversions) and its macro capacity, as the desktop program does at
// connection. Nothing on failure (the reason is printed).
std::optional<std::size_t> readConnectionState(KeyboardSession& session);
// The default matrix alone (for the commands that need no macro capacity);
// false on failure (the reason is printed).
bool readDefaultMatrixState(KeyboardSession& session);

// Parses the arguments of a subcommand that takes one FILE into file; the
// exit code when the subcommand ends here (--help, a usage error).
std::optional<int> parseFileArgument(std::span<char*> args, CommonOptions& common, const std::string& usage,
                                     std::string& file);

// Exit code 2 with the reason when file is not a valid profile file.
std::optional<int> rejectInvalidProfileFile(const std::string& file);

}  // namespace tolvaren::ctl
