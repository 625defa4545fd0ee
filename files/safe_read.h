// Reading a file the program did not write itself: only a regular file is
// read, and only up to a size limit checked before anything is allocated.
// The open is non-blocking, so a FIFO, a device or a socket in the file's
// place is refused at once instead of waiting for a writer that never comes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tolvaren {

// Size limits by kind of file. A full profile file is under 100 KB; the text
// files are a few KB.
inline constexpr std::uintmax_t kProfileFileSizeLimit = 16u << 20;
inline constexpr std::uintmax_t kTextFileSizeLimit = 4u << 20;  // INI, language, skin, lighting

enum class FileReadFault {
  None,
  NotFound,          // nothing there, or a folder on the way is missing
  NotARegularFile,   // a folder, FIFO, device, socket, or a loop of symbolic links
  PermissionDenied,  // there, but this user may not read it
  TooLarge,          // over the limit for its kind
  ReadError,         // opened, but reading it failed
};

// A regular file opened for reading; closed when the object goes.
class RegularFileReader {
 public:
  // Opens path (following symbolic links) and checks that it is a regular
  // file of at most sizeLimit bytes; Fault() says why not.
  RegularFileReader(const std::filesystem::path& path, std::uintmax_t sizeLimit);
  ~RegularFileReader();
  RegularFileReader(const RegularFileReader&) = delete;
  RegularFileReader& operator=(const RegularFileReader&) = delete;

  FileReadFault Fault() const { return fault_; }
  // The file's size when it was opened.
  std::uintmax_t Size() const { return size_; }

  // Appends up to count further bytes to out, fewer when the file ends
  // first; false on a read error (Fault() is then ReadError). Never reads
  // past the size the file had when it was opened.
  bool ReadUpTo(std::uintmax_t count, std::string& out);

 private:
  int fd_ = -1;
  FileReadFault fault_ = FileReadFault::None;
  std::uintmax_t size_ = 0;
  std::uintmax_t consumed_ = 0;
};

struct FileBytes {
  FileReadFault fault = FileReadFault::None;
  std::string bytes;  // empty unless fault is None

  bool Ok() const { return fault == FileReadFault::None; }
};

// The whole of a regular file of at most sizeLimit bytes.
FileBytes ReadRegularFile(const std::filesystem::path& path, std::uintmax_t sizeLimit);

}  // namespace tolvaren
