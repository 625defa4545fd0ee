#pragma once
// The pending send: what a send of the configuration is about to put on the
// keyboard, kept in the user data folder from before its BeginTransfer until
// it has ended. Still there at the next start, it says that a send was cut
// off (the process killed, the keyboard pulled) and that the keyboard may hold
// part of it: the file can be sent again.
//
// Two files: the configuration as a profile file, then a marker saying what
// was being sent. The marker is written last and removed first, so that a
// marker always has its whole file beside it.
#include <filesystem>
#include <optional>

#include "config/workspace.h"

namespace tolvaren {

// What the send that was cut off was sending.
enum class PendingScope {
  AllProfiles,    // a restore, or a send made again: the three onboard profiles
  ActiveProfile,  // an apply: the active profile's key map
};

struct PendingSend {
  std::filesystem::path file;  // the profile file to send again
  PendingScope scope = PendingScope::AllProfiles;
};

// "Pending send.fwc" and "Pending send.marker" in the user data folder.
std::filesystem::path PendingSendFile();
std::filesystem::path PendingSendMarker();

// Saves the working configuration as the pending send (the user data folder
// is made when missing). False when it could not be saved; nothing is then
// left that claims a pending send.
bool SavePendingSend(Workspace& workspace, PendingScope scope);
// The pending send left by an earlier send, if any: a marker with its file.
std::optional<PendingSend> FindPendingSend();
// Removes both files (harmless when there are none).
void RemovePendingSend();

// How a pending send is named to the user: "all profiles" or "the active profile".
const char* PendingScopeWords(PendingScope scope);

}  // namespace tolvaren
