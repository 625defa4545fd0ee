// tolvarenctl: the command-line face of the keyboard core.
#include <iostream>

#include "tools/tolvarenctl/ctl_command.h"

using namespace tolvaren::ctl;

namespace {

// Larger than a character code, so it cannot be mistaken for a short option's letter.
constexpr int kOptVersion = 1000;

std::string usageText() {
  std::string text =
      "Usage: tolvarenctl [OPTION]... COMMAND [ARG]...\n"
      "Configure the Halvoren Q318-RGB Keyboard from the command line.\n"
      "Exit status: 0 success, 1 the keyboard failed or is absent, 2 bad usage or a bad file,\n"
      "130 or 143 ended by SIGINT or SIGTERM (a send under way is closed first; a second\n"
      "signal ends at once).\n"
      "Run 'tolvarenctl COMMAND --help' for the options of a command.\n\nCommands:\n";
  for (const Command& c : commands()) {
    std::string name = c.name;
    // Pads the name to 12 columns but keeps at least two spaces after a long one: a name of 4
    // letters gets 8 spaces, and one of 11 letters becomes 13 wide.
    name.resize(std::max<std::size_t>(name.size() + 2, 12), ' ');
    text += "  " + name + c.summary + '\n';
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::span<char*> args(argv, static_cast<std::size_t>(argc));
  CommonOptions common;
  const OptionSpec options[] = {
      {"version", no_argument, kOptVersion, "      --version               show the version and exit"}};
  bool version = false;
  // The assignment's own value, true, is what the callback returns, so the option is recorded and
  // accepted in one step.
  const ParsedArgs parsed = parseArgs(
      args, common, usageText(), options, [&](int, const char*) { return version = true; }, true);
  if (parsed.exitNow) return *parsed.exitNow;
  if (version) {
    std::cout << "tolvarenctl " << TOLVAREN_VERSION << '\n';
    return kExitOk;
  }
  // Calling the program without a command is a usage error, so the help goes to standard error
  // here.
  if (parsed.positional.empty()) {
    std::cerr << usageText();
    return kExitUsage;
  }
  const std::string& name = parsed.positional.front();
  for (const Command& c : commands()) {
    if (name != c.name) continue;
    // The command's arguments begin with its own name, which it can use as args[0] in messages.
    const int code = c.run(args.subspan(parsed.firstPositional), common);
    // A signal that came in during the run outweighs the command's own code, even when that code
    // is success.
    return interruptSignal() != 0 ? interruptedExit() : code;
  }
  return fail(kExitUsage, "unknown command '" + name + "' (see --help)");
}
