// tolvarenctl watch: a line for each connection, disconnection and event of
// the keyboard, from the same device threads the desktop program runs, until
// interrupted.
#include <poll.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>

#include "device/presence_threads.h"
#include "device/sim/sim_script.h"
#include "tools/tolvarenctl/ctl_json.h"

namespace tolvaren::ctl {

namespace {

constexpr int kOptScript = 1000;

// How often the main thread looks whether the monitor gave up (it has no
// other way of saying so); requests and interrupts wake it at once.
constexpr int kGiveUpCheckMs = 1000;

std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The self-pipe the main thread waits on: a byte for each queued request
// and for each interrupt.
std::array<int, 2> gWakePipe{-1, -1};

void wakeMainThread() {
  const char byte = 0;
  // A full pipe already holds a wake-up; nothing is lost.
  [[maybe_unused]] const ssize_t n = ::write(gWakePipe[1], &byte, 1);
}

extern "C" void onInterrupt(int) {
  const int saved = errno;
  gInterrupted = true;
  wakeMainThread();  // write() is async-signal-safe
  errno = saved;
}

// The terminal stands in for the main window: the device threads' requests
// run here, on the main thread, and are printed.
class WatchWindow final : public UiQueue, public PresencePort, public DefaultMatrixStore {
 public:
  WatchWindow(const PresenceState& state, bool json) : state_(state), json_(json) {}

  void Post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wakeMainThread();
  }

  // Runs queued requests until interrupted or the monitor gave up.
  void runUntilInterrupted(const PresenceMonitor& monitor) {
    while (!gInterrupted && monitor.Running()) {
      pollfd wake{gWakePipe[0], POLLIN, 0};
      if (::poll(&wake, 1, kGiveUpCheckMs) > 0) {
        char drain[64];
        while (::read(gWakePipe[0], drain, sizeof drain) > 0) {
        }
      }
      std::unique_lock lock(mutex_);
      while (!tasks_.empty()) {
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
      }
    }
  }

  void ReloadAfterConnection() override {
    const std::size_t capacity = state_.macroCapacity.load();
    line("connected (macro capacity " + std::to_string(capacity) + " bytes)",
         {{"event", "connected"}, {"macro_capacity", capacity}});
  }
  void CloseDialogsAndHide() override { line("disconnected", {{"event", "disconnected"}}); }
  void OpenWindow() override {}
  void StartStateReloadTimer() override {
    line("event 0x0401: profile changed on the keyboard", {{"event", "profile-changed"}, {"code", 0x0401}});
  }
  void ShowConnectionIcon(int) override {}
  void ShowAlternateIcon() override {
    line("event 0x1811: alternate tray icon", {{"event", "alternate-icon"}, {"code", 0x1811}});
  }
  void RestoreConnectionIcon(int) override {
    line("event 0x1810: connection tray icon again", {{"event", "connection-icon"}, {"code", 0x1810}});
  }
  void ShowPrompt(std::string_view textKey) override {
    if (textKey == kDefaultMatrixPromptKey)
      std::cerr << "tolvarenctl: the keyboard's default key matrix could not be read" << std::endl;
  }
  void ShowPermissionProblem() override { std::cerr << "tolvarenctl: " << permissionAdvice() << std::endl; }
  void StoreDefaultMatrix(const KeyMapPage&) override {}

 private:
  // A line of text, or with --json one JSON object a line.
  void line(const std::string& text, const Json& event) const {
    if (json_) printJson(event);
    else std::cout << text << std::endl;
  }

  const PresenceState& state_;
  const bool json_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

// Plays script lines from standard input as they arrive, until end of input
// or stop; a malformed line is reported and skipped.
void playScriptFromInput(sim::SimulatedKeyboard& keyboard, const std::stop_token& stop) {
  std::string pending;
  char chunk[256];
  while (!stop.stop_requested()) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, 100);
    if (ready < 0 && errno != EINTR) return;
    if (ready <= 0) continue;
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    pending.append(chunk, static_cast<std::size_t>(n));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      std::string error;
      if (const auto steps = sim::ParseScript(pending.substr(0, end), &error))
        sim::PlayScript(keyboard, *steps, stop);
      else
        std::cerr << "tolvarenctl: " << error << std::endl;
      pending.erase(0, end + 1);
    }
  }
}

}  // namespace

int runWatch(std::span<char*> args, CommonOptions& common) {
  std::string scriptText;
  const OptionSpec options[] = {
      {"sim-script", required_argument, kOptScript,
       "      --sim-script STEPS      with --simulate: drive the simulated keyboard, steps\n"
       "                              separated by ';': wait MS, unplug, plug, deny, allow,\n"
       "                              event CODE (e.g. 'deny; wait 500; allow; event 0x1811');\n"
       "                              the steps before the first wait are taken before\n"
       "                              watching starts. '-' reads steps from standard input\n"
       "                              and takes each line as it comes"},
      kJsonOption};
  bool json = false;
  const ParsedArgs parsed = parseArgs(args, common,
                                      "Usage: tolvarenctl watch [OPTION]...\n"
                                      "Print a line each time the keyboard connects or disconnects and for\n"
                                      "each event it signals, until interrupted (Ctrl-C).",
                                      options, [&](int id, const char* value) {
                                        if (id == kOptJson) return json = true;
                                        scriptText = value;
                                        return true;
                                      });
  if (parsed.exitNow) return *parsed.exitNow;
  if (!parsed.positional.empty()) return fail(kExitUsage, "watch takes no arguments (see --help)");
  std::vector<sim::ScriptStep> script;
  const bool scriptFromInput = scriptText == "-";
  if (scriptFromInput && !common.simulate) return fail(kExitUsage, "--sim-script needs --simulate");
  if (!scriptText.empty() && !scriptFromInput) {
    if (!common.simulate) return fail(kExitUsage, "--sim-script needs --simulate");
    std::string error;
    auto steps = sim::ParseScript(scriptText, &error);
    if (!steps) return fail(kExitUsage, error);
    script = std::move(*steps);
  }

  CtlKeyboard prepared;
  if (const auto code = prepared.prepare(common)) return *code;

  if (::pipe2(gWakePipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) return fail(kExitUsage, "cannot make a pipe");
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  PresenceState state;
  state.autoOpenDone = true;  // there is no window to open
  WatchWindow window(state, json);
  PresenceThreads threads(prepared.session().Link(), state, {window, window, window}, prepared.session().Backend());
  std::cerr << "Watching for the Halvoren Q318-RGB Keyboard" << (prepared.simulated() ? " (simulated)" : "")
            << "; Ctrl-C to stop." << std::endl;
  const auto keyboard = prepared.simulatedKeyboard();
  const auto firstWait = std::find_if(script.begin(), script.end(), [](const sim::ScriptStep& step) {
    return step.kind == sim::ScriptStep::Kind::Wait;
  });
  if (keyboard) sim::PlayScript(*keyboard, {script.begin(), firstWait}, {});
  threads.Start();
  std::jthread driver;
  if (keyboard && scriptFromInput)
    driver = std::jthread([keyboard](std::stop_token stop) { playScriptFromInput(*keyboard, stop); });
  else if (keyboard && firstWait != script.end())
    driver = std::jthread([keyboard, rest = std::vector(firstWait, script.end())](std::stop_token stop) {
      sim::PlayScript(*keyboard, rest, stop);
    });

  window.runUntilInterrupted(threads.Monitor());
  const bool gaveUp = !gInterrupted && !threads.Monitor().Running();
  driver = std::jthread();  // stops and joins the script
  threads.Stop();
  if (gaveUp) return fail(kExitKeyboard, "cannot list the HID devices of this machine");
  return kExitOk;
}

}  // namespace tolvaren::ctl
