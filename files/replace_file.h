// Replacing a file's contents as a whole: the new bytes go to a temporary
// file beside it, flushed to disk, which is then renamed over it, so that
// neither a failed write nor a power cut leaves half a file. A save also
// removes the temporaries that saves killed earlier left in that folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tolvaren {

enum class ReplaceOutcome {
  Written,
  NotAPlainFile,  // a FIFO, device, socket or folder: refused, nothing touched
  NotWritable,    // the file is there but this user may not write it: left as it is
  Failed,         // the temporary file could not be written, flushed or renamed
};

// Whether a file name is that of a replacement's temporary file
// (".<name>.tolvaren-tmp-<16 hex digits>").
bool IsReplacementTemporaryName(std::string_view fileName);

// The file a replacement writes: the path itself, or for a symbolic link the
// file it leads to (so the link keeps working). Nothing when that exists and
// is not a regular file. A missing file is fine: it will be created.
std::optional<std::filesystem::path> ReplaceableTarget(const std::filesystem::path& path);

// Writes bytes as the whole new contents of path (see above). The replaced
// file keeps its permissions. A hard link to the old file goes on seeing the
// old contents: the name gets a new file, the old one is not written into.
ReplaceOutcome ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tolvaren
