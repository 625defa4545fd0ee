// The subcommands of tolvarenctl: each lives in its own cmd_<name>.cpp and
// has one line here.
#include "tools/tolvarenctl/ctl_command.h"

namespace tolvaren::ctl {

// These declarations tie the table below to the runners' definitions. A name or parameter list
// that differs from its definition compiles here and fails when the program is linked. They have
// to stay outside the unnamed namespace, because a declaration in there would name a separate
// function with internal linkage.
int runInfo(std::span<char*> args, CommonOptions& common);
int runProfile(std::span<char*> args, CommonOptions& common);
int runBackup(std::span<char*> args, CommonOptions& common);
int runRestore(std::span<char*> args, CommonOptions& common);
int runResend(std::span<char*> args, CommonOptions& common);
int runShow(std::span<char*> args, CommonOptions& common);
int runWatch(std::span<char*> args, CommonOptions& common);
int runKeymap(std::span<char*> args, CommonOptions& common);
int runMacros(std::span<char*> args, CommonOptions& common);
int runLighting(std::span<char*> args, CommonOptions& common);
int runKeyColors(std::span<char*> args, CommonOptions& common);
int runKeys(std::span<char*> args, CommonOptions& common);
int runAssign(std::span<char*> args, CommonOptions& common);
int runMacro(std::span<char*> args, CommonOptions& common);
int runDoctor(std::span<char*> args, CommonOptions& common);
int runRules(std::span<char*> args, CommonOptions& common);

namespace {
// The order of the rows is the order in which commands() hands them out, and so the order of the
// help list. A declaration above does not make a subcommand reachable through commands(); it also
// needs its row here, with the name as typed, the summary and the runner.
constexpr Command kCommands[] = {
    {"info", "print the active profile, macro capacity and lighting modes", runInfo},
    {"profile", "print the active onboard profile, or set it", runProfile},
    {"backup", "save the keyboard's key maps and macros to a profile file", runBackup},
    {"restore", "send a profile file to the keyboard's three profiles", runRestore},
    {"resend", "send again a configuration whose send did not finish", runResend},
    {"show", "print a profile file's key maps and macros", runShow},
    {"keymap", "print the key map of an onboard profile", runKeymap},
    {"macros", "print the macros the keyboard holds with their steps", runMacros},
    {"keys", "print the stable key names that assign, macro and --json use", runKeys},
    {"assign", "give keys of an onboard profile new actions (KEY=ACTION...)", runAssign},
    {"macro", "add, rename or delete a macro of the keyboard", runMacro},
    {"lighting", "show or change a profile's lighting mode, colours and report rate", runLighting},
    {"keycolors", "send a profile's per-key colours from its user lighting file", runKeyColors},
    {"rules", "make the keyboard's profile follow the application in front (add, remove, default, list)", runRules},
    {"watch", "print keyboard connections, disconnections and events until interrupted", runWatch},
    {"doctor", "check what the keyboard and the program need, and say what to do", runDoctor},
};
}  // namespace

// The span refers to the static array, so it stays valid for the whole run, and its length follows
// the number of rows without a count to maintain.
std::span<const Command> commands() { return kCommands; }

}  // namespace tolvaren::ctl
