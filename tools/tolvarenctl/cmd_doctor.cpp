// tolvarenctl doctor: what stands between the user and a working keyboard,
// a line for each check and, when one fails, what to do about it.
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/tolvarenctl/ctl_json.h"

namespace tolvaren::ctl {
namespace {

// Runs a series of independent checks and reports each as one of these records: the keyboard's
// nodes and access, the udev rule, the tray program, the session bus and its tray host. Each check
// function returns finished records, and runDoctor gathers them in a fixed order, prints them as
// text or JSON and derives the exit status. A failed check does not stop the later ones, so one
// run shows the whole state. Where a check depends on another that failed, it is reported as
// failed with "not tried" as its detail.
struct Check {
  std::string name;
  bool ok = false;
  std::string detail;  // what was found
  std::string advice;  // what to do when it failed
};

// The directories udev reads its rules from.
constexpr const char* kUdevRuleDirs[] = {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
                                         "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
// The install advice in UdevRuleCheck spells this name out again, so the two must change together.
constexpr char kRuleName[] = "70-tolvaren.rules";

// Gets both records from one connection attempt, as its result tells a missing keyboard from one
// this user may not open. When the options cannot be used nothing is tried, and the nodes record
// comes back alone.
std::vector<Check> KeyboardChecks(const CommonOptions& common) {
  Check nodes{"keyboard nodes", false, "", ""};
  Check access{"keyboard access", false, "", ""};
  CtlKeyboard keyboard;
  if (const auto code = keyboard.prepare(common)) {
    nodes.detail = "the options could not be used";
    return {nodes};
  }
  switch (keyboard.session().Connect()) {
    case FindResult::Opened:
      // Assigning from the record's own name is sound: the new Check is built in full, with a copy
      // of the name, before it replaces the old one.
      nodes = {nodes.name, true, keyboard.simulated() ? "the simulated keyboard" : "the keyboard's hidraw nodes are present", ""};
      access = {access.name, true, "its command interface opens for this user", ""};
      break;
    // A refusal proves that the keyboard was found, so the nodes check passes and only the access
    // check fails.
    case FindResult::PermissionDenied:
      nodes = {nodes.name, true, "the keyboard's hidraw nodes are present", ""};
      access = {access.name, false, "this user may not open the keyboard's command interface", permissionAdvice()};
      break;
    // Here the listing itself failed, which says nothing about whether a keyboard is plugged in,
    // hence advice about the hidraw driver.
    case FindResult::EnumerationFailed:
      nodes = {nodes.name, false, "the HID devices of this machine cannot be listed",
               "check that /sys/class/hidraw and /dev/hidraw* exist (the hidraw driver is loaded)"};
      access = {access.name, false, "not tried: no keyboard", "plug the keyboard in"};
      break;
    case FindResult::NotFound:
      nodes = {nodes.name, false, "no Halvoren Q318-RGB Keyboard (USB 0c45:5004) is plugged in",
               "plug the keyboard in (directly, not through a switch that hides it), then run doctor again"};
      access = {access.name, false, "not tried: no keyboard", "plug the keyboard in"};
      break;
  }
  return {nodes, access};
}

// Looks only for a regular file of the right name and stops at the first folder that has one. What
// the file says, and whether udev has loaded it, is not examined.
Check UdevRuleCheck() {
  for (const char* dir : kUdevRuleDirs) {
    const std::filesystem::path path = std::filesystem::path(dir) / kRuleName;
    // With an error code, a folder that is missing or cannot be read counts as not having the rule
    // instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return {"udev rule", true, path.string(), ""};
  }
  return {"udev rule", false, std::string(kRuleName) + " is in none of the folders udev reads",
          "sudo install -m 644 70-tolvaren.rules /lib/udev/rules.d/ && sudo udevadm control --reload-rules && "
          "sudo udevadm trigger (the rule is in the program's data folder; a build installed under another "
          "prefix puts it where udev does not look)"};
}

// Finds the program by walking /proc: a process counts when its command name is exactly "tolvaren"
// and its real user is the one running doctor, so another user's copy does not pass.
Check TrayProgramCheck() {
  const uid_t me = ::getuid();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    // Process folders have names of digits only; this skips entries such as "self" and "meminfo".
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    // A process can end between the listing and this read. The read then fails and the entry is
    // passed over.
    if (!std::getline(comm, name) || name != "tolvaren") continue;
    std::ifstream statusFile(entry.path() / "status");
    std::string line;
    while (std::getline(statusFile, line)) {
      if (line.rfind("Uid:", 0) != 0) continue;
      // The line holds several user ids separated by tabs, the real one first. For "Uid:" followed
      // by 1000 and 1000, stoul skips the leading tab and stops after the first 1000.
      if (std::stoul(line.substr(4)) == me) return {"tray program", true, "tolvaren runs (process " + pid + ")", ""};
      break;
    }
  }
  return {"tray program", false, "tolvaren is not running for this user",
          "start it from the application menu or with 'tolvaren /Start' (it starts at login when the "
          "autostart entry is installed)"};
}

// The session bus, and whether anything on it hosts tray icons.
std::vector<Check> BusChecks() {
  Check bus{"session bus", false, "", ""};
  Check host{"tray host", false, "", ""};
  sd_bus* connection = nullptr;
  // Without a bus the host question cannot be asked, so both records fail and share the advice.
  if (const int r = sd_bus_open_user(&connection); r < 0) {
    bus.detail = "no session bus reachable (DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR/bus)";
    bus.advice = "log in to a desktop session, or start one with dbus-run-session";
    host.detail = "not tried: no session bus";
    host.advice = bus.advice;
    return {bus, host};
  }
  bus = {bus.name, true, "connected", ""};
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // sd-bus stores a D-Bus boolean in an int, so this must not become a bool.
  int owned = 0;
  // The bus daemon itself is asked, and it answers false when nobody owns the name, so a missing
  // host is an ordinary reply and not an error.
  const int r = sd_bus_call_method(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", &error, &reply, "s", "org.kde.StatusNotifierWatcher");
  if (r >= 0 && sd_bus_message_read(reply, "b", &owned) >= 0 && owned)
    host = {host.name, true, "a status notifier host runs (org.kde.StatusNotifierWatcher)", ""};
  else
    host = {host.name, false, "nothing on the session bus shows tray icons (org.kde.StatusNotifierWatcher)",
            "use a desktop with a system tray, or add its status notifier (app indicator) extension, so that "
            "the program's tray icon can be shown"};
  // Reached on either outcome. A failed call leaves the reply null, which the unref accepts.
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(connection);
  return {bus, host};
}

}  // namespace

int runDoctor(std::span<char*> args, CommonOptions& common) {
  bool json = false;
  const OptionSpec options[] = {kJsonOption};
  const ParsedArgs parsed = parseArgs(args, common,
                                      "Usage: tolvarenctl doctor [OPTION]...\n"
                                      "Check what the keyboard and the program need: the keyboard's nodes, the\n"
                                      "permission to open them, the udev rule, the running tray program, a tray\n"
                                      "host and a session bus. A line per check; a failed one says what to do.\n"
                                      "Exit status 0 when every check passed, 1 otherwise.",
                                      options, [&json](int, const char*) { return json = true; });
  if (parsed.exitNow) return *parsed.exitNow;
  if (!parsed.positional.empty()) return fail(kExitUsage, "doctor takes no arguments (see --help)");

  std::vector<Check> checks = KeyboardChecks(common);
  checks.push_back(UdevRuleCheck());
  checks.push_back(TrayProgramCheck());
  for (Check& c : BusChecks()) checks.push_back(std::move(c));

  bool allOk = true;
  Json list = Json::array();
  for (const Check& c : checks) {
    // Only the verdict is combined here; the loop goes on after a failure so that the remaining
    // checks are still listed.
    allOk = allOk && c.ok;
    if (json) {
      list.push_back({{"check", c.name}, {"ok", c.ok}, {"detail", c.detail},
                      {"advice", c.ok ? Json(nullptr) : Json(c.advice)}});
      continue;
    }
    std::cout << (c.ok ? "ok    " : "FAIL  ") << c.name << ": " << c.detail << '\n';
    if (!c.ok) std::cout << "      what to do: " << c.advice << '\n';
  }
  if (json) printJson({{"ok", allOk}, {"checks", list}});
  // One failed check of whatever kind, even the tray host alone, gives the failing status.
  return allOk ? kExitOk : kExitKeyboard;
}

}  // namespace tolvaren::ctl
