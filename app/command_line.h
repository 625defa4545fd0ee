// The desktop program's command line.
//
// "/Start" and "/Kill" are the program's own switches, accepted in any case and
// also as --start and --kill. An argument that names an existing file is a
// profile file to offer for restoring (the file manager's "open with"); the
// first one counts. Anything else the program does not know is ignored, so
// that a shortcut or an autostart entry written for another version still
// starts it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvaren {

struct CommandLine {
  bool start = false;  // stay in the tray at the first connection
  bool kill = false;   // make a running instance exit
  bool help = false;
  bool version = false;
  bool simulate = false;  // run against the simulated keyboard
  std::string stateFile;  // its memory, with --simulate=FILE
  std::string showSkin;   // --show-skin WINDOW: the skin viewer
  std::string screenshot; // --screenshot FILE (skin viewer)
  std::string profileFile;  // FILE: its absolute path
  std::vector<std::string> ignored;  // arguments the program does not know
  std::string error;                 // an option that lacks its value
};

// Parses the arguments after the program name.
CommandLine ParseCommandLine(std::span<const std::string> arguments);

// The --help text.
std::string UsageText(std::string_view programName);

}  // namespace tolvaren
