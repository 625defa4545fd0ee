#pragma once
// What every tolvarenctl subcommand shares: exit codes, the options all of
// them take, option parsing, and opening the keyboard (real or simulated).

#include <getopt.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/device_commands.h"
#include "device/sim/simulated_keyboard.h"
#include "session/keyboard_session.h"

namespace tolvaren::ctl {

enum ExitCode : int {
  kExitOk = 0,
  kExitKeyboard = 1,  // the keyboard failed or is absent
  kExitUsage = 2,     // bad usage or a bad file
  kExitSignalBase = 128,  // ended by a signal: 128 + its number (130 SIGINT, 143 SIGTERM)
};

// Options every subcommand takes, before or after its name.
struct CommonOptions {
  bool simulate = false;
  std::string stateFile;  // --simulate=STATEFILE
  std::string traceFile;  // --trace FILE
};

struct Command {
  const char* name;
  const char* summary;
  // args[0] is the subcommand's name, as argv[0] for getopt.
  int (*run)(std::span<char*> args, CommonOptions& common);
};

// The subcommands, in the order --help lists them.
std::span<const Command> commands();

// One option of a subcommand besides the common ones.
struct OptionSpec {
  const char* name;
  int hasArg;        // no_argument, required_argument or optional_argument
  int id;            // returned to the handler; use values from 1000 on
  const char* help;  // e.g. "  -o, --output FILE   write to FILE"
};

struct ParsedArgs {
  std::vector<std::string> positional;
  std::size_t firstPositional = 0;  // index in args of positional[0]
  std::optional<int> exitNow;  // --help printed (0) or a usage error reported (2)
};

// GNU-style parsing of a subcommand's arguments: --help, the common options
// and the given ones. onOption returns false to reject a value (a usage error).
// With stopAtFirstPositional the options after the first positional argument
// are left alone (for the command name, whose own options follow it).
ParsedArgs parseArgs(std::span<char*> args, CommonOptions& common, const std::string& usage,
                     std::span<const OptionSpec> options = {},
                     const std::function<bool(int id, const char* value)>& onOption = {},
                     bool stopAtFirstPositional = false);

// Help text of the options all subcommands take.
const char* commonOptionsHelp();

// Prints "tolvarenctl: <message>" on standard error and returns the code.
int fail(int code, const std::string& message);

// Prints the texts the core shows as message boxes on standard error; no
// questions are asked (a subcommand never holds unsent changes).
class PrintedMessages : public SessionPort {
 public:
  void ShowText(std::string_view textKey) override;
  void ShowFormattedText(std::string_view textKey, std::string_view argument) override;
  bool AskYesNo(std::string_view) override { return false; }
};

// SIGINT and SIGTERM while a keyboard is open: the first stops the
// session's conversation after its exchange in flight (a transfer under way
// is closed with EndTransfer) and the command ends with 128 + the signal; a
// second ends the process at once. A handler that only writes to a pipe, and
// a thread that reads it and interrupts the session.
class SignalInterruption {
 public:
  explicit SignalInterruption(KeyboardSession& session);
  ~SignalInterruption();
  SignalInterruption(const SignalInterruption&) = delete;
  SignalInterruption& operator=(const SignalInterruption&) = delete;

 private:
  std::thread watcher_;
};
// The signal that interrupted the command, 0 when none came.
int interruptSignal();
// Says on standard error what an interruption left (a partial configuration
// on the keyboard, and how to send it again) and returns 128 + the signal.
int interruptedExit();

// What a command says on standard error while another of the program's
// processes holds the keyboard (after a second), and when it gives up (after ten).
inline constexpr char kWaitingForOtherProgram[] = "waiting for another Tolvaren program to finish with the keyboard";
inline constexpr char kKeptByOtherProgram[] =
    "another Tolvaren program kept the keyboard busy for 10 seconds; nothing was sent";

// The keyboard the options name, as a waiting caller's keyboard session:
// every subcommand reads and writes through the session, so that it sends
// what the desktop program sends.
class CtlKeyboard {
 public:
  // Says so on standard error when the simulated keyboard could not keep
  // its state file (the command that caused it has failed).
  ~CtlKeyboard();
  // Opens the keyboard the options name and holds it for the command
  // (kept from the program's other processes until the command ends); on
  // failure the reason is on standard error and the exit code is returned.
  std::optional<int> open(const CommonOptions& common);
  // The first half of open(): the trace file, the backend and the session,
  // with nothing opened yet (for commands that wait for the keyboard themselves).
  std::optional<int> prepare(const CommonOptions& common);

  KeyboardSession& session() { return *session_; }
  // After prepare(): holds the keyboard as open() does.
  std::optional<int> holdKeyboard();
  // The waiting caller's reads.
  DeviceCommands& commands() { return session_->Commands(); }
  bool simulated() const { return keyboard_ != nullptr; }
  // Set by prepare(): the simulated keyboard (null for a real one).
  const std::shared_ptr<sim::SimulatedKeyboard>& simulatedKeyboard() const { return keyboard_; }

 private:
  PrintedMessages port_;
  std::shared_ptr<sim::SimulatedKeyboard> keyboard_;
  std::unique_ptr<KeyboardSession> session_;
  std::unique_ptr<SignalInterruption> interruption_;  // set by open()
};

// The advice printed when a keyboard node may not be opened.
std::string permissionAdvice();

}  // namespace tolvaren::ctl
