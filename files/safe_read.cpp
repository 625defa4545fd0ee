/*
 * Opens a file without blocking, checks its type and size on the open descriptor, then reads no
 * more bytes than that check saw. A constructed reader holds either an open descriptor with a
 * size, or -1 with a fault. ReadUpTo refuses to work in the second state, and ReadRegularFile runs
 * both steps and hands back either the bytes or a fault.
 */
#include "files/safe_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tolvaren {

namespace {

FileReadFault FaultOfOpenError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return FileReadFault::NotFound;
    case EACCES:
    case EPERM: return FileReadFault::PermissionDenied;
    case ELOOP:
    case ENXIO:  // a socket, or a device with no driver
    case ENODEV:
    case EISDIR: return FileReadFault::NotARegularFile;
    default: return FileReadFault::ReadError;
  }
}

}  // namespace

RegularFileReader::RegularFileReader(const std::filesystem::path& path, std::uintmax_t sizeLimit) {
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) {
    fault_ = FaultOfOpenError(errno);
    return;
  }
  struct stat status {};
  // The check is made on the descriptor, not the path, so another file renamed into place after
  // the open cannot be read in its stead.
  if (::fstat(fd_, &status) != 0) {
    fault_ = FileReadFault::ReadError;
  } else if (!S_ISREG(status.st_mode)) {
    fault_ = FileReadFault::NotARegularFile;
  } else if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > sizeLimit) {
    fault_ = FileReadFault::TooLarge;
  } else {
    size_ = static_cast<std::uintmax_t>(status.st_size);
    return;
  }
  ::close(fd_);
  fd_ = -1;
}

RegularFileReader::~RegularFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool RegularFileReader::ReadUpTo(std::uintmax_t count, std::string& out) {
  if (fd_ < 0) return false;
  // With a size of 10 and 8 bytes consumed, a request for 5 reads 2. The subtraction cannot wrap,
  // because consumed_ grows only by what was read within this bound.
  std::uintmax_t wanted = std::min(count, size_ - consumed_);
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(wanted));
  std::size_t filled = start;
  while (wanted > 0) {
    const ssize_t got = ::read(fd_, out.data() + filled, static_cast<std::size_t>(wanted));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      out.resize(start);
      fault_ = FileReadFault::ReadError;
      return false;
    }
    if (got == 0) break;  // the file shrank meanwhile: what is there is what there is
    filled += static_cast<std::size_t>(got);
    consumed_ += static_cast<std::uintmax_t>(got);
    wanted -= static_cast<std::uintmax_t>(got);
  }
  // Cuts off the zero bytes resize added for data that never came.
  out.resize(filled);
  return true;
}

FileBytes ReadRegularFile(const std::filesystem::path& path, std::uintmax_t sizeLimit) {
  RegularFileReader reader(path, sizeLimit);
  FileBytes result;
  if (reader.Fault() == FileReadFault::None) reader.ReadUpTo(reader.Size(), result.bytes);
  result.fault = reader.Fault();
  if (!result.Ok()) result.bytes.clear();
  return result;
}

}  // namespace tolvaren
