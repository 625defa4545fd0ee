// One instance per user: in-process (the other start on a thread of its own,
// as it would be in its own process) and with real program processes.
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <sys/stat.h>
#include <thread>

#include "app/single_instance.h"

using namespace tolvaren;

namespace {

// Another start, run on a thread as if it were another process.
class OtherStart {
 public:
  OtherStart(const QString& folder, InstanceRequest request)
      : thread_([this, folder, request] {
          SingleInstance other(folder);
          outcome_ = other.Acquire(request);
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
    // A live holder of the lock (this process) with no socket.
    QLockFile held(folder.filePath("tolvaren.lock"));
    QVERIFY(held.tryLock(0));
    QElapsedTimer clock;
    clock.start();
    OtherStart second(folder.path(), InstanceRequest::Open);
    QTRY_VERIFY_WITH_TIMEOUT(second.Finished(), 3 * SingleInstance::kConnectPatienceMs);
    QCOMPARE(second.Outcome(), SingleInstance::Outcome::Forwarded);
    QVERIFY(clock.elapsed() >= SingleInstance::kConnectPatienceMs);
  }

  void unknownRequestsAreAnsweredAndIgnored() {
    Primary first;
    QVERIFY(first.ok);
    for (const QByteArray& request : {QByteArray("open\n"), QByteArray("OPEN KILL\n"), QByteArray(64, 'K')}) {
      QLocalSocket socket;
      socket.connectToServer(first.instance.SocketPath());
      QVERIFY(socket.waitForConnected(1000));
      socket.write(request);
      // Answered "0", or (a line too long to be a request) cut off.
      QTRY_VERIFY(socket.canReadLine() || socket.state() == QLocalSocket::UnconnectedState);
      if (socket.canReadLine()) QCOMPARE(socket.readLine(), QByteArray("0\n"));
    }
    QCOMPARE(first.opens.size(), 0);
    QCOMPARE(first.kills.size(), 0);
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
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
