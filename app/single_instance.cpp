#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvaren {
namespace {

constexpr char kLockName[] = "tolvaren.lock";
constexpr char kSocketName[] = "tolvaren.socket";
constexpr QByteArrayView kOpen = "OPEN\n";
constexpr QByteArrayView kKill = "KILL\n";
constexpr QByteArrayView kAnswer = "0\n";
// A request is one short line; anything longer is not ours.
constexpr qint64 kMaxRequest = 16;

// A folder the user owns, that nobody else may enter or write.
bool IsPrivateFolder(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

}  // namespace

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

SingleInstance::Outcome SingleInstance::Acquire(InstanceRequest request) {
  // Without a private folder there is nothing safe to share with another start:
  // run on our own.
  if (!folderUsable_) return Outcome::Primary;
  lock_ = std::make_unique<QLockFile>(folder_ + QLatin1Char('/') + QLatin1String(kLockName));
  // Only a dead holder makes a lock stale, never its age.
  lock_->setStaleLockTime(0);
  const QDeadlineTimer patience(kConnectPatienceMs);
  for (;;) {
    if (lock_->tryLock(0)) return Outcome::Primary;
    if (Forward(request)) return Outcome::Forwarded;
    if (patience.hasExpired()) {
      qWarning("tolvaren: another instance holds %s but does not answer", qPrintable(lock_->fileName()));
      lock_.reset();
      return Outcome::Forwarded;
    }
    // The holder is still starting (locked, not yet listening) or just ending.
    QThread::msleep(50);
  }
}

bool SingleInstance::Listen() {
  if (!folderUsable_ || !IsPrimary()) return false;
  if (server_) return true;
  // A socket left by a holder that died is ours to replace.
  QLocalServer::removeServer(SocketPath());
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
  if (server_->listen(SocketPath())) return true;
  qWarning("tolvaren: cannot listen on %s: %s", qPrintable(SocketPath()), qPrintable(server_->errorString()));
  return false;
}

bool SingleInstance::Forward(InstanceRequest request) {
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (!socket.waitForConnected(500)) return false;
  socket.write(request == InstanceRequest::Kill ? kKill.data() : kOpen.data());
  if (!socket.waitForBytesWritten(1000)) return false;
  // The answer comes once the instance has handled the request; an instance
  // that ends (KILL) may close the connection instead.
  const QDeadlineTimer patience(kAnswerPatienceMs);
  while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState && !patience.hasExpired()) {
    socket.waitForReadyRead(static_cast<int>(std::min<qint64>(patience.remainingTime(), 200)));
  }
  return true;
}

void SingleInstance::OnNewConnection() {
  if (!server_) return;
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Owned here, not by the server, so that Release() during a KILL leaves it open.
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
    if (socket->canReadLine()) OnReadable(socket);
  }
}

void SingleInstance::OnReadable(QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > kMaxRequest) socket->abort();
    return;
  }
  const QByteArray line = socket->readLine(kMaxRequest + 1);
  // Nothing more is read from this connection: one request each.
  disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
  if (line == kOpen) emit openRequested();
  else if (line == kKill) emit killRequested();
  // Any other request is ignored, and answered like the others.
  socket->write(kAnswer.data());
  socket->flush();
  socket->disconnectFromServer();
}

void SingleInstance::Release() {
  if (server_) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
  if (lock_) {
    lock_->unlock();
    lock_.reset();
  }
}

}  // namespace tolvaren
