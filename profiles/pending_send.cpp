/*
 * Puts the configuration of a running send on disk and finds it again later. Saving clears the old
 * marker, writes the image and only then writes the new marker, giving up at the first failure, so
 * a failed save ends with an image at most. Finding asks for both files, and removing takes the
 * marker first.
 */
#include "profiles/pending_send.h"

#include <fstream>
#include <string>
#include <system_error>

#include "files/paths.h"
#include "files/replace_file.h"
#include "profiles/config_staging.h"

namespace tolvaren {
namespace fs = std::filesystem;

namespace {

constexpr char kAllProfilesMark[] = "all profiles";
constexpr char kActiveProfileMark[] = "active profile";

}  // namespace

fs::path PendingSendFile() { return UserDataFolder() / "Pending send.fwc"; }
fs::path PendingSendMarker() { return UserDataFolder() / "Pending send.marker"; }

const char* PendingScopeWords(PendingScope scope) {
  return scope == PendingScope::AllProfiles ? "all profiles" : "the active profile";
}

bool SavePendingSend(Workspace& workspace, PendingScope scope) {
  // A marker from before must not stand beside the file while it changes.
  std::error_code error;
  fs::remove(PendingSendMarker(), error);
  if (!EnsureUserDataFolder()) return false;
  if (!SaveImage(workspace, PendingSendFile())) return false;
  const std::string mark = std::string(scope == PendingScope::AllProfiles ? kAllProfilesMark : kActiveProfileMark) + '\n';
  return ReplaceFileContents(PendingSendMarker(), mark) == ReplaceOutcome::Written;
}

std::optional<PendingSend> FindPendingSend() {
  std::error_code error;
  // Only plain files are read: nothing here may keep the caller waiting.
  if (!fs::is_regular_file(PendingSendMarker(), error) || !fs::is_regular_file(PendingSendFile(), error))
    return std::nullopt;
  std::ifstream in(PendingSendMarker());
  std::string mark;
  std::getline(in, mark);
  PendingSend pending;
  pending.file = PendingSendFile();
  // getline has dropped the newline, so the mark has to match exactly. An empty or unknown mark
  // counts as AllProfiles, whose three profiles include the active one, so a damaged marker leads
  // to sending more and not less.
  pending.scope = mark == kActiveProfileMark ? PendingScope::ActiveProfile : PendingScope::AllProfiles;
  return pending;
}

void RemovePendingSend() {
  std::error_code error;
  fs::remove(PendingSendMarker(), error);
  fs::remove(PendingSendFile(), error);
}

}  // namespace tolvaren
