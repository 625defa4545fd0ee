#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "device/poll_channel.h"

namespace tolvaren {
namespace {

constexpr char kLockName[] = "tolvaren.lock";
constexpr char kSocketName[] = "tolvaren.socket";
constexpr QByteArrayView kOpen = "OPEN\n";
constexpr QByteArrayView kKill = "KILL\n";
constexpr QByteArrayView kFile = "FILE ";
constexpr QByteArrayView kAnswer = "0\n";
// A request is one line, at most a FILE with a long path in percent
// encoding; anything longer is not ours.
constexpr qsizetype kMaxRequest = SingleInstance::kMaxRequestBytes;
static_assert(kMaxRequest == kFile.size() + 3 * SingleInstance::kMaxPathBytes + 1);
constexpr int kWritePatienceMs = 1000;

// A folder the user owns, that nobody else may enter or write.
bool IsPrivateFolder(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// The address of the socket file `path`; nothing when the path does not fit,
// since a shortened one would name another file.
std::optional<sockaddr_un> SocketAddress(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (native.isEmpty() || native.size() >= qsizetype(sizeof address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
  return address;
}

// Not blocking (the waits poll), and not inherited by programs started later.
int NewSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

// send() rather than write(): a peer that has gone must not end this process
// with SIGPIPE.
ssize_t SendQuietly(int fd, const void* data, std::size_t length) { return ::send(fd, data, length, MSG_NOSIGNAL); }

class SocketIo final : public DescriptorIo {
 public:
  ssize_t Read(int fd, std::uint8_t* buffer, std::size_t length) override { return ::recv(fd, buffer, length, 0); }
  ssize_t Write(int fd, const std::uint8_t* buffer, std::size_t length) override {
    return SendQuietly(fd, buffer, length);
  }
};

}  // namespace

// One later start's connection and the bytes of its request so far.
class SingleInstance::Connection : public QObject {
 public:
  Connection(int descriptor, QObject* parent)
      : QObject(parent), fd(descriptor), notifier(descriptor, QSocketNotifier::Read) {}
  ~Connection() override {
    notifier.setEnabled(false);
    ::close(fd);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const int fd;
  QSocketNotifier notifier;
  QByteArray received;
};

std::optional<QString> InstanceFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (QDir::isAbsolutePath(runtime) && IsPrivateFolder(runtime)) return runtime;
  const QString own = QDir::tempPath() + QStringLiteral("/tolvaren-%1").arg(::getuid());
  // mkdir fails when the name is taken; whatever is there must then pass the check.
  ::mkdir(QFile::encodeName(own).constData(), 0700);
  if (IsPrivateFolder(own)) return own;
  return std::nullopt;
}

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent) {
  if (folder.isEmpty()) {
    const auto found = InstanceFolder();
    folderUsable_ = found.has_value();
    folder_ = found.value_or(QString());
  } else {
    folder_ = std::move(folder);
    folderUsable_ = true;
  }
}

SingleInstance::~SingleInstance() { Release(); }

QString SingleInstance::SocketPath() const { return folder_ + QLatin1Char('/') + QLatin1String(kSocketName); }

QString SingleInstance::LockPath() const { return folder_ + QLatin1Char('/') + QLatin1String(kLockName); }

SingleInstance::Outcome SingleInstance::Acquire(InstanceRequest request, const QString& file) {
  QByteArray line;
  switch (request) {
    case InstanceRequest::Open: line = kOpen.toByteArray(); break;
    case InstanceRequest::Kill: line = kKill.toByteArray(); break;
    case InstanceRequest::OpenFile: {
      const QByteArray path = QFile::encodeName(file);
      // A path too long to hand over opens the window all the same.
      if (path.isEmpty() || path.size() > kMaxPathBytes) line = kOpen.toByteArray();
      else line = kFile.toByteArray() + path.toPercentEncoding("/") + '\n';
      break;
    }
  }
  // Without a private folder there is nothing safe to share with another start:
  // run on our own.
  if (!folderUsable_) return Outcome::Primary;
  // The lock is flock() on the file: the kernel lets it go when the holder
  // ends, however it ends, so nothing is ever left to judge stale, and taking
  // it writes nothing. The file stays when the lock is let go: removing it
  // would let a start that had just opened it lock a file the next one never
  // sees.
  const int fd = ::open(QFile::encodeName(LockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
  const QDeadlineTimer patience(kConnectPatienceMs);
  for (;;) {
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lockFd_ = fd;
      return Outcome::Primary;
    }
    if (Forward(line)) break;
    if (patience.hasExpired()) {
      qWarning("tolvaren: another instance holds %s but does not answer", qPrintable(LockPath()));
      break;
    }
    // The holder is still starting (locked, not yet listening) or just ending.
    QThread::msleep(50);
  }
  if (fd >= 0) ::close(fd);
  return Outcome::Forwarded;
}

bool SingleInstance::Listen() {
  if (!folderUsable_ || !IsPrimary()) return false;
  if (listener_ >= 0) return true;
  const auto address = SocketAddress(SocketPath());
  if (!address) {
    qWarning("tolvaren: cannot listen on %s: the path is too long for a socket", qPrintable(SocketPath()));
    return false;
  }
  // A socket left by a holder that died is ours to replace.
  ::unlink(address->sun_path);
  const int fd = NewSocket();
  // Only the user may connect. Linux makes the file with the socket's mode,
  // and the chmod covers the moment after; the folder is private besides.
  // (umask is not touched: it belongs to every thread of the process.)
  const bool bound = fd >= 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
                     ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
  if (!bound || ::chmod(address->sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    const int error = errno;
    if (bound) ::unlink(address->sun_path);
    if (fd >= 0) ::close(fd);
    qWarning("tolvaren: cannot listen on %s: %s", qPrintable(SocketPath()), std::strerror(error));
    return false;
  }
  listener_ = fd;
  listenerNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(listenerNotifier_, &QSocketNotifier::activated, this, &SingleInstance::OnNewConnection);
  return true;
}

bool SingleInstance::Forward(const QByteArray& line) {
  const auto address = SocketAddress(SocketPath());
  if (!address) return false;
  PollChannel channel(NewSocket(), std::make_unique<SocketIo>());
  if (!channel.Valid()) return false;
  // No socket, nobody listening or a full queue: not reached this time.
  int connected = -1;
  do connected = ::connect(channel.Fd(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  while (connected != 0 && errno == EINTR);
  if (connected != 0 && errno != EISCONN) return false;

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  for (std::size_t sent = 0; sent < static_cast<std::size_t>(line.size());) {
    const IoResult written = channel.Write(bytes + sent, line.size() - sent, kWritePatienceMs);
    if (!written.Ok()) return false;
    sent += written.transferred;
  }
  // The answer comes once the instance has handled the request; an instance
  // that ends (KILL) may close the connection instead.
  const QDeadlineTimer patience(kAnswerPatienceMs);
  std::uint8_t answer[16];
  for (;;) {
    const IoResult got = channel.Read(answer, sizeof answer, static_cast<int>(patience.remainingTime()));
    if (!got.Ok() || std::memchr(answer, '\n', got.transferred)) return true;
  }
}

void SingleInstance::OnNewConnection() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // EAGAIN: all taken. Anything else (no descriptor left): that start tries again.
      return;
    }
    // Owned here, not by the listener, so that Release() during a KILL leaves it open.
    auto* connection = new Connection(fd, this);
    connect(&connection->notifier, &QSocketNotifier::activated, this, [this, connection] { OnReadable(connection); });
  }
}

void SingleInstance::OnReadable(Connection* connection) {
  // Only what can still belong to the request is read: a peer that sends
  // without end costs no memory.
  char buffer[1024];
  while (!connection->received.contains('\n') && connection->received.size() < kMaxRequest) {
    const auto room = std::min(sizeof buffer, static_cast<std::size_t>(kMaxRequest - connection->received.size()));
    const ssize_t n = ::recv(connection->fd, buffer, room, 0);
    if (n > 0) {
      connection->received.append(buffer, n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;  // the rest of the line comes later
    } else {
      // Gone (or failed) before a whole request came.
      connection->notifier.setEnabled(false);
      connection->deleteLater();
      return;
    }
  }
  // Nothing more is read from this connection: one request each.
  connection->notifier.setEnabled(false);
  const qsizetype end = connection->received.indexOf('\n');
  if (end < 0) {
    // Too long to be a request: cut off unanswered.
    connection->deleteLater();
    return;
  }
  const QByteArrayView line = QByteArrayView(connection->received).first(end + 1);
  const QPointer<Connection> alive(connection);
  if (line == kOpen) {
    emit openRequested();
  } else if (line == kKill) {
    emit killRequested();
  } else if (line.startsWith(kFile) && line.size() > kFile.size() + 1) {
    const QByteArrayView encoded = line.sliced(kFile.size(), line.size() - kFile.size() - 1);
    emit fileOpenRequested(QFile::decodeName(QByteArray::fromPercentEncoding(encoded.toByteArray())));
  }
  // A slot that destroyed this instance took the connection with it.
  if (!alive) return;
  // Any other request is ignored, and answered like the others. A start that
  // has gone already need not hear it.
  SendQuietly(connection->fd, kAnswer.data(), static_cast<std::size_t>(kAnswer.size()));
  connection->deleteLater();
}

void SingleInstance::Release() {
  if (listener_ >= 0) {
    delete listenerNotifier_;
    listenerNotifier_ = nullptr;
    ::close(listener_);
    listener_ = -1;
    // The socket file goes before the lock, so the next instance never finds ours.
    ::unlink(QFile::encodeName(SocketPath()).constData());
  }
  if (lockFd_ >= 0) {
    ::close(lockFd_);  // and with it the lock
    lockFd_ = -1;
  }
}

}  // namespace tolvaren
