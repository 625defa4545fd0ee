// One running program per user.
//
// The first instance holds a lock on a file (flock, which ends with the
// process) and listens on a local socket, both in
// a folder only the user can enter ($XDG_RUNTIME_DIR, else a private folder in
// the temporary folder). A later start that cannot take the lock connects to
// the socket, hands over its request (OPEN, KILL for "/Kill", or FILE with a
// profile file to offer for restoring) and waits
// until the first instance has handled it; then it ends. The lock decides who
// is first, so two programs started at the same moment end with one running.
//
// The socket is a plain AF_UNIX stream socket, so that a later start needs
// neither a QCoreApplication nor QtNetwork: it connects, writes one line
// ("OPEN\n", "KILL\n", or "FILE " and the file's path percent-encoded, so
// that it holds no line break) and waits for the answer "0\n". The instance reads
// each connection without blocking, takes one line from it, answers once the
// signals' slots have returned and closes it; an unknown line is answered and
// ignored, a line too long to be a request is cut off unanswered.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace tolvaren {

enum class InstanceRequest { Open, Kill, OpenFile };

// The per-user folder of the lock and the socket, created when needed; nothing
// when no folder safe for it exists (not owned by the user, or open to others).
std::optional<QString> InstanceFolder();

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Outcome {
    Primary,    // this process is the instance
    Forwarded,  // another instance took the request; end with exit code 0
  };

  // `folder`: where the lock and socket live (empty: InstanceFolder()).
  explicit SingleInstance(QString folder = {}, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Becomes the instance, or hands `request` to the running one. A running
  // instance that does not answer within a few seconds counts as handed over
  // (the request is lost, as with a window that cannot be found). Needs
  // neither a QCoreApplication nor a display. `file`: the path of OpenFile.
  Outcome Acquire(InstanceRequest request, const QString& file = {});
  // The instance starts taking requests from later starts (signals below);
  // needs the QCoreApplication's event loop on this thread. False when the
  // socket cannot be made (or its path is too long for one); the lock is kept
  // all the same.
  bool Listen();

  // Stops listening and frees the lock (the exit procedure); an answer still
  // owed to a waiting start is sent all the same.
  void Release();
  bool IsPrimary() const { return lockFd_ >= 0; }
  QString SocketPath() const;

  // How long a later start waits for the first instance: to be listening, and
  // for its answer.
  static constexpr int kConnectPatienceMs = 5000;
  static constexpr int kAnswerPatienceMs = 10000;
  // The longest path a FILE request carries (longer ones are sent as OPEN),
  // and the longest request line: a longer one is cut off unanswered.
  static constexpr qsizetype kMaxPathBytes = 4096;
  static constexpr qsizetype kMaxRequestBytes = 5 + 3 * kMaxPathBytes + 1;

 signals:
  // Emitted on the user-interface thread; the waiting start is answered once
  // the connected slots have returned.
  void openRequested();
  void killRequested();
  // A later start was given a profile file (its absolute path).
  void fileOpenRequested(const QString& path);

 private:
  class Connection;

  bool Forward(const QByteArray& line);
  void OnNewConnection();
  void OnReadable(Connection* connection);

  QString LockPath() const;

  QString folder_;
  bool folderUsable_ = false;
  // The open lock file whose flock() this instance holds; -1 when none.
  int lockFd_ = -1;
  int listener_ = -1;
  QSocketNotifier* listenerNotifier_ = nullptr;
};

}  // namespace tolvaren
