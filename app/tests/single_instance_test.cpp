// One instance per user: in-process (the other start on a thread of its own,
// as it would be in its own process) and with real program processes.
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "app/single_instance.h"

using namespace tolvaren;

namespace {

// Another start, run on a thread as if it were another process.
class OtherStart {
 public:
  OtherStart(const QString& folder, InstanceRequest request, const QString& file = {})
      : thread_([this, folder, request, file] {
          SingleInstance other(folder);
          outcome_ = other.Acquire(request, file);
          finished_ = true;
        }) {}
  ~OtherStart() { Join(); }
  bool Finished() const { return finished_; }
  SingleInstance::Outcome Outcome() {
    Join();
    return outcome_;
  }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  std::atomic<bool> finished_{false};
  SingleInstance::Outcome outcome_{};
  std::thread thread_;
};

// A running instance in a folder of its own, with the requests it got.
struct Primary {
  QTemporaryDir folder;
  SingleInstance instance{folder.path()};
  bool ok = instance.Acquire(InstanceRequest::Open) == SingleInstance::Outcome::Primary && instance.Listen();
  QSignalSpy opens{&instance, &SingleInstance::openRequested};
  QSignalSpy kills{&instance, &SingleInstance::killRequested};
  QSignalSpy files{&instance, &SingleInstance::fileOpenRequested};
};

// A client of the instance's socket that does only what the test tells it,
// as any program of the user could.
class Peer {
 public:
  explicit Peer(const QString& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (fd_ < 0 || native.size() >= qsizetype(sizeof address.sun_path)) return;
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~Peer() { Close(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool Connected() const { return connected_; }
  // Sends what the socket takes now; how many bytes that was.
  qsizetype Send(QByteArrayView bytes) {
    const ssize_t n = ::send(fd_, bytes.data(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL);
    return n < 0 ? 0 : n;
  }
  // Fills the socket until it takes no more, with no end of line.
  void Flood() {
    const QByteArray chunk(4096, 'K');
    while (Send(chunk) > 0) {
    }
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Whether the instance has closed the connection; what it sent is in Answer().
  bool ClosedByInstance() {
    char buffer[256];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n > 0) answer_.append(buffer, n);
      else if (n < 0 && errno == EINTR) continue;
      else return !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));  // end of file, or cut off
    }
  }
  const QByteArray& Answer() const { return answer_; }
  // Sends a whole request and waits until the instance has closed the
  // connection; false when either does not happen.
  bool Request(QByteArrayView request) {
    return connected_ && Send(request) == request.size() && QTest::qWaitFor([this] { return ClosedByInstance(); });
  }

 private:
  int fd_;
  bool connected_ = false;
  QByteArray answer_;
};

// The PID of a process that has ended.
qint64 DeadPid() {
  QProcess done;
  done.start("true", {});
  done.waitForFinished();
  return done.processId() ? done.processId() : 999999;
}

QProcessEnvironment ProgramEnvironment(const QString& root) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_RUNTIME_DIR", root + "/run");
  env.insert("XDG_DATA_HOME", root + "/data");
  env.insert("XDG_CONFIG_HOME", root + "/config");
  env.insert("XDG_CACHE_HOME", root + "/cache");
  return env;
}

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void secondStartForwardsOpenAndKill_data() {
    QTest::addColumn<bool>("kill");
    QTest::newRow("OPEN") << false;
    QTest::newRow("KILL") << true;
  }
  void secondStartForwardsOpenAndKill() {
    QFETCH(bool, kill);
    Primary first;
    QVERIFY(first.ok);
    OtherStart second(first.folder.path(), kill ? InstanceRequest::Kill : InstanceRequest::Open);
    QTRY_VERIFY(second.Finished());
    QCOMPARE(second.Outcome(), SingleInstance::Outcome::Forwarded);
    QCOMPARE(first.opens.size(), kill ? 0 : 1);
    QCOMPARE(first.kills.size(), kill ? 1 : 0);
  }

  void secondStartWaitsUntilTheRequestWasHandled() {
    Primary first;
    QVERIFY(first.ok);
    std::atomic<bool> handled{false};
    bool finishedBeforeHandled = false;
    OtherStart* pending = nullptr;
    connect(&first.instance, &SingleInstance::openRequested, this, [&] {
      // The other start is still waiting while the handler runs.
      QTest::qWait(300);
      finishedBeforeHandled = pending->Finished();
      handled = true;
    });
    OtherStart second(first.folder.path(), InstanceRequest::Open);
    pending = &second;
    QTRY_VERIFY(second.Finished());
    QVERIFY(handled);
    QVERIFY(!finishedBeforeHandled);
  }

  void releasedInstanceMakesRoomForTheNext() {
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    QCOMPARE(first.Acquire(InstanceRequest::Open), SingleInstance::Outcome::Primary);
    QVERIFY(first.Listen());
    first.Release();
    QVERIFY(!first.IsPrimary());
    SingleInstance next(folder.path());
    QCOMPARE(next.Acquire(InstanceRequest::Kill), SingleInstance::Outcome::Primary);
  }

  void leftoversOfADeadInstanceAreTakenOver() {
    QTemporaryDir folder;
    // The lock file and socket of an instance that was killed.
    QFile lock(folder.filePath("tolvaren.lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(DeadPid()) + "\ntolvaren\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    QFile socketFile(folder.filePath("tolvaren.socket"));
    QVERIFY(socketFile.open(QIODevice::WriteOnly));
    socketFile.close();

    SingleInstance first(folder.path());
    QCOMPARE(first.Acquire(InstanceRequest::Open), SingleInstance::Outcome::Primary);
    QVERIFY(first.Listen());
    QSignalSpy opens(&first, &SingleInstance::openRequested);
    OtherStart second(folder.path(), InstanceRequest::Open);
    QTRY_VERIFY(second.Finished());
    QCOMPARE(opens.size(), 1);
  }

  void instanceThatNeverAnswersDoesNotHoldTheStartForever() {
    QTemporaryDir folder;
    // A live holder of the lock with no socket.
    SingleInstance held(folder.path());
    QCOMPARE(held.Acquire(InstanceRequest::Open), SingleInstance::Outcome::Primary);
    QElapsedTimer clock;
    clock.start();
    OtherStart second(folder.path(), InstanceRequest::Open);
    QTRY_VERIFY_WITH_TIMEOUT(second.Finished(), 3 * SingleInstance::kConnectPatienceMs);
    QCOMPARE(second.Outcome(), SingleInstance::Outcome::Forwarded);
    QVERIFY(clock.elapsed() >= SingleInstance::kConnectPatienceMs);
  }

  void unknownRequestsAreAnsweredAndIgnored_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("lower case") << QByteArray("open\n") << QByteArray("0\n");
    QTest::newRow("two words") << QByteArray("OPEN KILL\n") << QByteArray("0\n");
    QTest::newRow("file without a path") << QByteArray("FILE \n") << QByteArray("0\n");
    // A line too long to be a request is cut off unanswered.
    const QByteArray tooLong(SingleInstance::kMaxRequestBytes, 'K');
    QTest::newRow("too long") << tooLong << QByteArray();
    QTest::newRow("too long, with an end") << tooLong + "\n" << QByteArray();
  }
  void unknownRequestsAreAnsweredAndIgnored() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    Primary first;
    QVERIFY(first.ok);
    Peer peer(first.instance.SocketPath());
    QVERIFY(peer.Request(request));
    QCOMPARE(peer.Answer(), answer);
    QCOMPARE(first.opens.size(), 0);
    QCOMPARE(first.kills.size(), 0);
    QCOMPARE(first.files.size(), 0);
  }

  // A start with a profile file hands its path over whole, whatever it holds.
  void secondStartForwardsItsFile_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << QStringLiteral("/home/user/Profiles/Game.fwc");
    QTest::newRow("spaces and percent") << QStringLiteral("/tmp/my 100% profile.fwc");
    QTest::newRow("line break") << QStringLiteral("/tmp/two\nlines.fwc");
    QTest::newRow("not ASCII") << QStringLiteral("/tmp/Tastatur-Ä-配置.fwc");
    QTest::newRow("longest") << QLatin1Char('/') + QString(SingleInstance::kMaxPathBytes - 1, QLatin1Char('%'));
  }
  void secondStartForwardsItsFile() {
    QFETCH(QString, path);
    Primary first;
    QVERIFY(first.ok);
    OtherStart second(first.folder.path(), InstanceRequest::OpenFile, path);
    QTRY_VERIFY(second.Finished());
    QCOMPARE(second.Outcome(), SingleInstance::Outcome::Forwarded);
    QCOMPARE(first.files.size(), 1);
    QCOMPARE(first.files.at(0).at(0).toString(), path);
    QCOMPARE(first.opens.size(), 0);
  }

  // A path longer than a request may carry still opens the window.
  void fileTooLongToHandOverOpensTheWindow() {
    Primary first;
    QVERIFY(first.ok);
    OtherStart second(first.folder.path(), InstanceRequest::OpenFile,
                      QLatin1Char('/') + QString(SingleInstance::kMaxPathBytes, QLatin1Char('a')));
    QTRY_VERIFY(second.Finished());
    QCOMPARE(first.opens.size(), 1);
    QCOMPARE(first.files.size(), 0);
  }

  void oneRequestPerConnection() {
    Primary first;
    QVERIFY(first.ok);
    Peer peer(first.instance.SocketPath());
    QVERIFY(peer.Request("OPEN\nKILL\n"));
    QCOMPARE(peer.Answer(), QByteArray("0\n"));
    QCOMPARE(first.opens.size(), 1);
    QCOMPARE(first.kills.size(), 0);
  }

  // The exit procedure frees the instance while the KILL that started it is
  // being handled; the start that sent it still hears the answer.
  void releaseDuringKillStillAnswersTheStart() {
    Primary first;
    QVERIFY(first.ok);
    connect(&first.instance, &SingleInstance::killRequested, this, [&] { first.instance.Release(); });
    Peer peer(first.instance.SocketPath());
    QVERIFY(peer.Request("KILL\n"));
    QCOMPARE(peer.Answer(), QByteArray("0\n"));
    QVERIFY(!first.instance.IsPrimary());
    QVERIFY(!QFile::exists(first.instance.SocketPath()));
  }

  // Connections are read as their bytes come, so a peer that stalls or
  // floods holds up neither the user interface nor the next start.
  void misbehavingPeerDoesNotHoldUpTheNextStart_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("flood");
    QTest::newRow("silent") << QByteArray() << false;
    QTest::newRow("half a request") << QByteArray("OP") << false;
    QTest::newRow("endless line") << QByteArray() << true;
  }
  void misbehavingPeerDoesNotHoldUpTheNextStart() {
    QFETCH(QByteArray, sent);
    QFETCH(bool, flood);
    Primary first;
    QVERIFY(first.ok);
    Peer peer(first.instance.SocketPath());
    QVERIFY(peer.Connected());
    QCOMPARE(peer.Send(sent), sent.size());
    if (flood) peer.Flood();
    OtherStart second(first.folder.path(), InstanceRequest::Open);
    QTRY_VERIFY(second.Finished());
    QCOMPARE(second.Outcome(), SingleInstance::Outcome::Forwarded);
    QCOMPARE(first.opens.size(), 1);
    if (flood) {
      QTRY_VERIFY(peer.ClosedByInstance());
      QCOMPARE(peer.Answer(), QByteArray());
    }
  }

  // The answer goes to a start that is gone: no SIGPIPE ends the instance.
  void startThatLeavesBeforeItsAnswerDoesNotEndTheInstance() {
    Primary first;
    QVERIFY(first.ok);
    {
      Peer peer(first.instance.SocketPath());
      QVERIFY(peer.Connected());
      QCOMPARE(peer.Send("OPEN\n"), 5);
    }
    QTRY_COMPARE(first.opens.size(), 1);
    OtherStart second(first.folder.path(), InstanceRequest::Kill);
    QTRY_VERIFY(second.Finished());
    QCOMPARE(first.kills.size(), 1);
  }

  // A socket path longer than an address holds is refused, not shortened into
  // another file's name.
  void socketPathTooLongForAnAddressIsNotUsed() {
    QTemporaryDir root;
    const QString folder = root.filePath(QString(160, 'f'));
    QVERIFY(QDir().mkdir(folder));
    SingleInstance first(folder);
    QCOMPARE(first.Acquire(InstanceRequest::Open), SingleInstance::Outcome::Primary);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot listen on .*too long"));
    QVERIFY(!first.Listen());
    QVERIFY(first.IsPrimary());
    QStringList made;
    QDirIterator entries(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) made << entries.next();
    made.sort();
    QCOMPARE(made, QStringList({folder, folder + "/tolvaren.lock"}));
  }

  void socketIsTheUsersAlone() {
    Primary first;
    QVERIFY(first.ok);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(first.instance.SocketPath()).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_mode & 077, 0u);
  }

  void folderOpenToOthersIsNotUsed() {
    QTemporaryDir open;
    QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", open.path().toUtf8());
    const auto folder = InstanceFolder();
    qputenv("XDG_RUNTIME_DIR", saved);
    QVERIFY(folder.has_value());
    QVERIFY(*folder != open.path());
    QFileInfo chosen(*folder);
    QCOMPARE(chosen.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                     QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup),
             QFile::Permissions());
  }

  // Real program processes (offscreen, simulated keyboard).
  void simultaneousStartsLeaveExactlyOneRunning() {
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir("run"));
    QFile::setPermissions(root.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QProcessEnvironment env = ProgramEnvironment(root.path());
    for (int round = 0; round < 2; ++round) {
      QProcess a, b;
      for (QProcess* p : {&a, &b}) {
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      }
      a.start(TOLVAREN_BINARY, {"--simulate", "/Start"});
      b.start(TOLVAREN_BINARY, {"--simulate", "/Start"});
      QVERIFY(a.waitForStarted() && b.waitForStarted());
      // The one that is second hands OPEN over and ends with 0.
      QTRY_VERIFY_WITH_TIMEOUT(a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning, 20000);
      QProcess& ended = a.state() == QProcess::NotRunning ? a : b;
      QProcess& running = &ended == &a ? b : a;
      QCOMPARE(ended.exitStatus(), QProcess::NormalExit);
      QCOMPARE(ended.exitCode(), 0);
      QTest::qWait(500);
      QCOMPARE(running.state(), QProcess::Running);

      // "/Kill" ends the running one, which exits with 0 after its exit
      // procedure. It needs no display to hand KILL over.
      QProcess kill;
      QProcessEnvironment noDisplay = env;
      for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) noDisplay.remove(name);
      kill.setProcessEnvironment(noDisplay);
      kill.start(TOLVAREN_BINARY, {"/kill"});
      QVERIFY(kill.waitForFinished(20000));
      QCOMPARE(kill.exitCode(), 0);
      QVERIFY(running.waitForFinished(20000));
      QCOMPARE(running.exitStatus(), QProcess::NormalExit);
      QCOMPARE(running.exitCode(), 0);
    }
  }

  // A program killed outright leaves its lock file and socket behind; the lock
  // itself went with the process, and the next start is the instance at once.
  void killedProgramHoldsNothing() {
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir("run"));
    QFile::setPermissions(root.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment(root.path()));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(TOLVAREN_BINARY, {"--simulate", "/Start"});
    QVERIFY(program.waitForStarted());
    const QString run = root.filePath("run");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(run + "/tolvaren.socket").exists(), 20000);
    // Held while it runs.
    const int probe = ::open(QFile::encodeName(run + "/tolvaren.lock").constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(probe >= 0);
    QCOMPARE(::flock(probe, LOCK_EX | LOCK_NB), -1);
    ::close(probe);
    program.kill();
    QVERIFY(program.waitForFinished(20000));
    QVERIFY(QFileInfo(run + "/tolvaren.lock").exists());

    QElapsedTimer clock;
    clock.start();
    SingleInstance next(run);
    QCOMPARE(next.Acquire(InstanceRequest::Open), SingleInstance::Outcome::Primary);
    QVERIFY(clock.elapsed() < SingleInstance::kConnectPatienceMs);
    QVERIFY(next.Listen());
  }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
