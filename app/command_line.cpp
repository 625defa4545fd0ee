/*
 * Sorts the program's arguments, left to right, into the fields of one CommandLine and supplies
 * the help text. Parsing carries out nothing: it records flags, paths and leftovers for the caller
 * to act on. Switches are tried first, then options with a value, then a profile file, so the
 * order of the tests decides what an argument counts as. A missing value ends the parse early with
 * error set.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace tolvaren {
namespace {

// The sizes are compared first because std::equal reads b for the whole length of a. The casts
// keep negative char values away from std::tolower, for which they are undefined.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// "--name=value" or "--name value": the value, advancing i past a separate one.
// False when the option is not `name`.
bool TakeValueOption(std::span<const std::string> args, std::size_t& i, std::string_view name,
                     std::string& value, std::string& error) {
  const std::string_view arg = args[i];
  if (arg == name) {
    if (i + 1 >= args.size()) {
      error = std::string(name) + " needs a value";
      // True although there is no value: the option was recognised, so it must not fall through to
      // the ignored arguments.
      return true;
    }
    value = args[++i];
    return true;
  }
  // The size test keeps the index in range. "--screenshot=a.png" gives "a.png" and "--screenshot="
  // an empty value without an error, while "--screenshots" does not match.
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
    value = std::string(arg.substr(name.size() + 1));
    return true;
  }
  return false;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (EqualsIgnoringCase(arg, "/Start") || arg == "--start") {
      line.start = true;
    } else if (EqualsIgnoringCase(arg, "/Kill") || arg == "--kill") {
      line.kill = true;
    } else if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--simulate") {
      line.simulate = true;
    } else if (arg.starts_with("--simulate=")) {
      line.simulate = true;
      // "--simulate=" is 11 characters long, so "--simulate=kb.bin" leaves "kb.bin".
      line.stateFile = std::string(arg.substr(11));
    } else if (TakeValueOption(args, i, "--show-skin", line.showSkin, line.error) ||
               TakeValueOption(args, i, "--screenshot", line.screenshot, line.error)) {
    } else if (std::error_code error; line.profileFile.empty() && !arg.starts_with('-') &&
               std::filesystem::is_regular_file(std::filesystem::path(arg), error)) {
      // Absolute, so that a running instance in another folder finds it too.
      line.profileFile = std::filesystem::absolute(std::filesystem::path(arg), error).lexically_normal().string();
    } else {
      // Unknown options end here, as do paths that are not regular files and further files once
      // profileFile is set.
      line.ignored.emplace_back(arg);
    }
    // What was parsed before the error stays in the result.
    if (!line.error.empty()) break;
  }
  return line;
}

std::string UsageText(std::string_view programName) {
  std::string text = "Usage: ";
  text += programName;
  text +=
      " [OPTION]... [FILE]\n"
      "Configures the Halvoren Q318-RGB Keyboard from the system tray.\n"
      "\n"
      "  /Start, --start         stay in the tray when the keyboard is found\n"
      "  /Kill, --kill           make the running instance exit\n"
      "      --simulate[=FILE]   use the simulated keyboard; with FILE its memory is\n"
      "                          loaded from the file and saved back on each change\n"
      "      --show-skin WINDOW  open a skinned window with inert controls (main,\n"
      "                          profile, composite[:macro|:macro2|:media|:function])\n"
      "      --screenshot FILE   with --show-skin: draw the window into FILE and end\n"
      "  -h, --help              show this help and exit\n"
      "      --version           show the version and exit\n"
      "\n"
      "With FILE, a profile file, the window opens and asks whether to restore it\n"
      "to the keyboard.\n"
      "A second start brings the running instance's window to the front (and hands\n"
      "it FILE) and ends.\n";
  return text;
}

}  // namespace tolvaren
