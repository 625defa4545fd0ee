/*
 * Carries a subcommand from its arguments to a held keyboard and out again, also when a signal
 * arrives. parseArgs fills the common options, prepare() builds the session from them, and open()
 * adds the signal watcher, connects and holds the keyboard. The signal handler shares a flag and a
 * pipe with the watcher thread, which does the part a handler may not do, interrupting the
 * session. Failures are printed where they are found and travel up as exit codes, an empty
 * optional meaning that the command may go on.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "device/hid_trace.h"
#include "device/keyboard_interfaces.h"
#include "tools/tolvarenctl/ctl_command.h"

namespace tolvaren::ctl {

namespace {
// The long option returns the same value as the short -h, so one case serves both.
constexpr int kOptHelp = 'h';
// These ids lie above any character getopt can return and below 1000, where the subcommands' own
// ids start.
constexpr int kOptSimulate = 900;
constexpr int kOptTrace = 901;

// 0 until a signal comes, then its number; it is not set back, so the exit code can still be
// worked out after the watcher has ended.
std::atomic<int> gSignal{0};
// The handler may only touch an atomic that takes no lock, since the interrupted thread could be
// holding it.
static_assert(std::atomic<int>::is_always_lock_free);
int gSignalPipe[2] = {-1, -1};
constexpr char kSignalCame = 's';
constexpr char kWatcherEnds = 'q';

// The exchange records the signal and tells whether one came before. A first SIGINT gets 0 back
// and goes on to wake the watcher; a SIGTERM after it gets 2 back and ends the process with 128 +
// 15 = 143, without running destructors.
extern "C" void onInterruptSignal(int number) {
  // A second signal: the user does not want to wait for the transfer to close.
  if (gSignal.exchange(number) != 0) ::_exit(kExitSignalBase + number);
  // write() may change errno, and the interrupted code may be about to read its own value.
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &kSignalCame, 1);  // async-signal-safe
  errno = saved;
}

}  // namespace

// The order is pipe, watcher, handlers, so that a handler has a pipe to write to as soon as it is
// installed. If the pipe cannot be made, neither a thread nor a handler is set up and the signals
// keep the effect they had. The watcher holds a reference to the session, which must therefore
// outlive this object.
SignalInterruption::SignalInterruption(KeyboardSession& session) {
  if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC) != 0) return;
  watcher_ = std::thread([&session] {
    for (;;) {
      char byte = 0;
      const ssize_t n = ::read(gSignalPipe[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1 || byte == kWatcherEnds) return;
      session.Interrupt();
    }
  });
  // The flags stay 0, without SA_RESTART, so a blocking system call that a signal interrupts can
  // return with EINTR.
  struct sigaction action {};
  action.sa_handler = onInterruptSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

SignalInterruption::~SignalInterruption() {
  // No watcher means that the constructor gave up on the pipe, so there are no handlers to take
  // back.
  if (!watcher_.joinable()) return;
  // Signals from here on are the shell's again; the one that came is kept.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  // The pipe keeps its order: a signal byte written earlier is read and acted on before this one
  // ends the thread.
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &kWatcherEnds, 1);
  watcher_.join();
}

int interruptSignal() { return gSignal.load(); }

int interruptedExit() {
  const int number = interruptSignal();
  if (FindPendingSend())
    std::cerr << "tolvarenctl: interrupted: the keyboard holds a partial configuration; "
                 "run 'tolvarenctl resend' to send the whole of it again\n";
  else
    std::cerr << "tolvarenctl: interrupted\n";
  return kExitSignalBase + number;
}

const char* commonOptionsHelp() {
  return "      --simulate[=STATEFILE]  use the simulated keyboard; with STATEFILE its memory\n"
         "                              is loaded from the file and saved back on each change\n"
         "      --trace FILE            append every report exchanged to FILE\n"
         "  -h, --help                  show this help and exit\n";
}

// Returning the code lets a caller report and leave in one statement, also where it returns an
// optional exit code.
int fail(int code, const std::string& message) {
  std::cerr << "tolvarenctl: " << message << '\n';
  return code;
}

ParsedArgs parseArgs(std::span<char*> args, CommonOptions& common, const std::string& usage,
                     std::span<const OptionSpec> options,
                     const std::function<bool(int id, const char* value)>& onOption,
                     bool stopAtFirstPositional) {
  std::vector<option> longOptions = {
      {"help", no_argument, nullptr, kOptHelp},
      {"simulate", optional_argument, nullptr, kOptSimulate},
      {"trace", required_argument, nullptr, kOptTrace},
  };
  // With a null flag pointer getopt_long returns the id itself, which the default case below
  // passes to onOption.
  for (const OptionSpec& o : options) longOptions.push_back({o.name, o.hasArg, nullptr, o.id});
  longOptions.push_back({nullptr, 0, nullptr, 0});

  ParsedArgs parsed;
  const auto printHelp = [&] {
    std::cout << usage << "\nOptions:\n";
    for (const OptionSpec& o : options) std::cout << o.help << '\n';
    std::cout << commonOptionsHelp();
  };
  // getopt's own messages are turned off, because the error case below reports in the program's
  // form.
  opterr = 0;
  optind = 0;  // full reset: each subcommand parses afresh
  const int argc = static_cast<int>(args.size());
  int opt = 0;
  // Without the plus sign getopt moves positional arguments behind the options, reordering args in
  // place. {show, file, --simulate} becomes {show, --simulate, file}, with firstPositional 2. With
  // the plus sign it stops at index 1 and leaves both "file" and "--simulate" as positional.
  while ((opt = getopt_long(argc, args.data(), stopAtFirstPositional ? "+h" : "h", longOptions.data(), nullptr)) != -1) {
    switch (opt) {
      case kOptHelp:
        printHelp();
        parsed.exitNow = kExitOk;
        return parsed;
      case kOptSimulate:
        common.simulate = true;
        // An optional value is taken only when joined with '='. In "--simulate FILE" optarg is
        // null and FILE is a positional argument.
        if (optarg) common.stateFile = optarg;
        break;
      case kOptTrace:
        common.traceFile = optarg;
        break;
      case '?':
      case ':': {
        const std::string bad = optopt ? std::string("-") + static_cast<char>(optopt)
                                       : std::string(args[static_cast<std::size_t>(optind - 1)]);
        parsed.exitNow = fail(kExitUsage, "bad option or missing value: " + bad + " (see --help)");
        return parsed;
      }
      default:
        if (!onOption || !onOption(opt, optarg)) {
          parsed.exitNow = fail(kExitUsage, "bad value for an option (see --help)");
          return parsed;
        }
    }
  }
  parsed.firstPositional = static_cast<std::size_t>(optind);
  for (int i = optind; i < argc; ++i) parsed.positional.emplace_back(args[static_cast<std::size_t>(i)]);
  return parsed;
}

std::string permissionAdvice() {
  return "the keyboard is present but this user may not open it.\n"
         "Install the udev rule that gives the logged-in user access, then plug the keyboard in again:\n"
         "  sudo install -m 644 70-tolvaren.rules /lib/udev/rules.d/\n"
         "  sudo udevadm control --reload-rules && sudo udevadm trigger\n"
         "(70-tolvaren.rules is in the program's data folder; it holds\n"
         "  SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"0c45\", ATTRS{idProduct}==\"5004\", TAG+=\"uaccess\")";
}

// The save failure is asked for last, so that one that happened while the session was being closed
// would still be reported. After a failed prepare() the pointers may be null, and the resets then
// do nothing.
CtlKeyboard::~CtlKeyboard() {
  interruption_.reset();  // its watcher reaches into the session
  session_.reset();
  if (keyboard_ && keyboard_->StateSaveFailed())
    std::cerr << "tolvarenctl: the simulated keyboard's state file could not be written; the change was not kept\n";
}

std::optional<int> CtlKeyboard::prepare(const CommonOptions& common) {
  if (!common.traceFile.empty() && !SetHidTraceFile(common.traceFile))
    return fail(kExitUsage, "cannot open the trace file " + common.traceFile);

  std::shared_ptr<HidBackend> backend;
  if (common.simulate) {
    keyboard_ = std::make_shared<sim::SimulatedKeyboard>();
    if (!common.stateFile.empty() && !keyboard_->UseStateFile(common.stateFile))
      return fail(kExitUsage, "cannot read the state file " + common.stateFile);
    backend = sim::MakeSimulatedBackend(keyboard_);
    SetDefaultHidBackend(backend);  // every device the program makes sees the same keyboard
  }
  // The session is built last because it takes the backend chosen above; for a real keyboard that
  // pointer is still null.
  session_ = std::make_unique<KeyboardSession>(KeyboardSession::Caller::Waiting, backend, port_);
  return std::nullopt;
}

std::optional<int> CtlKeyboard::open(const CommonOptions& common) {
  if (const auto code = prepare(common)) return code;
  // The watcher starts before connecting, so that a signal during the connection or the wait for
  // the keyboard already reaches the session. The watch command calls prepare() alone and installs
  // its own handlers.
  interruption_ = std::make_unique<SignalInterruption>(*session_);
  switch (session_->Connect()) {
    case FindResult::Opened:
      return holdKeyboard();
    case FindResult::PermissionDenied:
      return fail(kExitKeyboard, permissionAdvice());
    case FindResult::EnumerationFailed:
      return fail(kExitKeyboard, "cannot list the HID devices of this machine");
    case FindResult::NotFound:
      break;
  }
  return fail(kExitKeyboard, "no keyboard found (Halvoren Q318-RGB Keyboard, USB 0c45:5004)");
}

std::optional<int> CtlKeyboard::holdKeyboard() {
  // The whole command is one conversation: what it reads stays what the
  // keyboard holds until it has sent.
  const auto said = [] { std::cerr << "tolvarenctl: " << kWaitingForOtherProgram << '\n'; };
  switch (session_->HoldKeyboard(said)) {
    case KeyboardSession::Hold::Held:
      return std::nullopt;
    case KeyboardSession::Hold::Interrupted:
      return interruptedExit();
    case KeyboardSession::Hold::KeptByOtherProgram:
      break;
  }
  return fail(kExitKeyboard, kKeptByOtherProgram);
}

}  // namespace tolvaren::ctl
