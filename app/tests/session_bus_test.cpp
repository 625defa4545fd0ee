// The main window's session-bus object registered on a bus daemon of the
// test's own and called over it from a second connection, as another
// program would, against the simulated keyboard: the keyboard going and
// coming (signals, properties, the refusal while it is away), and the calls
// refused Busy where the window would have asked its user, with nothing
// sent and no message box shown.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "app/session_bus.h"
#include "app/tests/program_fixture.h"
#include "device/device_conversations.h"

using namespace tolvaren;
using namespace tolvaren::testing;

namespace {

// The key editor as the window sees it while it is open.
class OpenKeyEditor final : public CompositeEditorPort {
 public:
  void OpenCompositeEditor(int, int, bool) override {}
  bool CompositeEditorOpen() const override { return true; }
};

}  // namespace

// Counts the interface's signals as a client hears them.
class SignalCounter : public QObject {
  Q_OBJECT
 public:
  int connected = 0;
  int disconnected = 0;
 public slots:
  void OnConnected() { ++connected; }
  void OnDisconnected() { ++disconnected; }
};

class SessionBusTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void followsTheKeyboardGoingAndComing();
  void refusesWhereTheWindowWouldAsk_data();
  void refusesWhereTheWindowWouldAsk();
  void aSwitchWhoseLightingCannotBeReadFails();

 private:
  // The call's error name, empty when it was answered without one.
  QString Call(const QString& method, const QVariantList& arguments);
  QVariant Property(const QString& name);

  QProcess daemon_;
  std::optional<QDBusConnection> client_;
};

void SessionBusTest::initTestCase() {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (program.isEmpty()) QSKIP("dbus-daemon is not installed");
  daemon_.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
  QVERIFY(daemon_.waitForReadyRead(10000));
  const QByteArray address = daemon_.readLine().trimmed();
  QVERIFY(!address.isEmpty());
  // Before the first use of the session bus in this process.
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  client_ = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("client"));
  QVERIFY(client_->isConnected());
}

void SessionBusTest::cleanupTestCase() {
  if (daemon_.state() == QProcess::NotRunning) return;
  daemon_.terminate();
  daemon_.waitForFinished(5000);
}

QString SessionBusTest::Call(const QString& method, const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kBusName), QString::fromLatin1(kBusPath),
                                                     QString::fromLatin1(kBusInterface), method);
  call.setArguments(arguments);
  QDBusPendingCall pending = client_->asyncCall(call, kPatienceMs);
  if (!QTest::qWaitFor([&] { return pending.isFinished(); }, kPatienceMs)) return QStringLiteral("(no answer)");
  if (!pending.isError()) return {};
  // The reason is part of every refusal.
  if (pending.error().message().isEmpty()) return QStringLiteral("(no reason)");
  return pending.error().name();
}

QVariant SessionBusTest::Property(const QString& name) {
  QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(kBusName), QString::fromLatin1(kBusPath),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << QString::fromLatin1(kBusInterface) << name;
  QDBusPendingCall pending = client_->asyncCall(get, kPatienceMs);
  if (!QTest::qWaitFor([&] { return pending.isFinished(); }, kPatienceMs) || pending.isError()) return {};
  return pending.reply().arguments().value(0).value<QDBusVariant>().variant();
}

void SessionBusTest::followsTheKeyboardGoingAndComing() {
  ScopedProgramFolders folders;
  Program program(true, true);
  QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
  QVERIFY(program.dialog->Bus().Register());
  SignalCounter counter;
  const QString name = QString::fromLatin1(kBusName), path = QString::fromLatin1(kBusPath),
                interface = QString::fromLatin1(kBusInterface);
  QVERIFY(client_->connect(name, path, interface, QStringLiteral("Connected"), &counter, SLOT(OnConnected())));
  QVERIFY(client_->connect(name, path, interface, QStringLiteral("Disconnected"), &counter, SLOT(OnDisconnected())));
  QCOMPARE(Property(QStringLiteral("Connected")), QVariant(true));
  QCOMPARE(Property(QStringLiteral("ActiveProfile")), QVariant(1u));

  program.keyboard->Unplug();
  QTRY_COMPARE_WITH_TIMEOUT(counter.disconnected, 1, kPatienceMs);
  QCOMPARE(Property(QStringLiteral("Connected")), QVariant(false));
  QCOMPARE(Property(QStringLiteral("ActiveProfile")), QVariant(0u));
  QCOMPARE(Call(QStringLiteral("SwitchProfile"), {2u}), QString::fromLatin1(bus_error::kNoKeyboard));

  program.keyboard->Plug();
  QTRY_COMPARE_WITH_TIMEOUT(counter.connected, 1, kPatienceMs);
  QVERIFY(program.Settled());
  QCOMPARE(Property(QStringLiteral("Connected")), QVariant(true));
  QCOMPARE(Call(QStringLiteral("SwitchProfile"), {2u}), QString());
  QCOMPARE(KeyboardActiveProfile(*program.keyboard), 1);  // 0-based on the keyboard
}

void SessionBusTest::refusesWhereTheWindowWouldAsk_data() {
  QTest::addColumn<bool>("editorOpen");
  QTest::addColumn<QString>("method");
  QTest::addRow("switch with changes not applied") << false << QStringLiteral("SwitchProfile");
  QTest::addRow("restore with changes not applied") << false << QStringLiteral("RestoreFile");
  QTest::addRow("switch with the key editor open") << true << QStringLiteral("SwitchProfile");
  QTest::addRow("restore with the key editor open") << true << QStringLiteral("RestoreFile");
}

void SessionBusTest::refusesWhereTheWindowWouldAsk() {
  QFETCH(bool, editorOpen);
  QFETCH(QString, method);
  ScopedProgramFolders folders;
  Program program(true, true);
  OpenKeyEditor editor;
  QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
  QVERIFY(program.dialog->Bus().Register());
  // A file the keyboard would take, so that only the window's state refuses it.
  const std::filesystem::path file = UserDataFolder() / "backup.fwc";
  QCOMPARE(Call(QStringLiteral("BackupFile"), {QString::fromStdString(file.string())}), QString());
  if (editorOpen) program.dialog->SetCompositeEditor(&editor);
  else program.dialog->Configuration().MarkChanged();
  const std::size_t packets = program.keyboard->PacketCount();

  const QVariant argument = method == QLatin1String("SwitchProfile") ? QVariant(2u)
                                                                     : QVariant(QString::fromStdString(file.string()));
  QCOMPARE(Call(method, {argument}), QString::fromLatin1(bus_error::kBusy));
  QVERIFY(program.Settled());
  QCOMPARE(program.keyboard->PacketCount(), packets);
  QCOMPARE(KeyboardActiveProfile(*program.keyboard), 0);
  QVERIFY(program.Boxes().isEmpty());
  program.dialog->SetCompositeEditor(nullptr);
}

// A switch is answered once the new profile's lighting is read; when that
// read finds the keyboard silent, the answer is a failure, not a wait for the
// caller's timeout.
void SessionBusTest::aSwitchWhoseLightingCannotBeReadFails() {
  ScopedProgramFolders folders;
  Program program(true, true);
  QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
  QVERIFY(program.dialog->Bus().Register());
  program.keyboard->SetReplyLatency(std::chrono::milliseconds(0));
  const std::size_t before = program.keyboard->PacketCount();
  QCOMPARE(Call(QStringLiteral("SwitchProfile"), {2u}), QString());
  QVERIFY(program.Settled());
  // The switch writes the block it read (ReadDeviceInfo, WriteDeviceInfo);
  // the lighting read begins with the next ReadDeviceInfo.
  const auto log = program.keyboard->ReceivedPackets();
  int lightingRead = 0, reads = 0;
  for (std::size_t i = before; i < log.size() && lightingRead == 0; ++i)
    if (log[i].bytes[packet::Command] == static_cast<std::uint8_t>(DeviceCommand::ReadDeviceInfo) && ++reads == 2)
      lightingRead = int(i - before) + 1;
  QVERIFY(lightingRead > 2);

  program.keyboard->GoSilentAtRequest(lightingRead);
  QCOMPARE(Call(QStringLiteral("SwitchProfile"), {3u}), QString::fromLatin1(bus_error::kFailed));
  QCOMPARE(KeyboardActiveProfile(*program.keyboard), 2);
}

QTEST_MAIN(SessionBusTest)
#include "session_bus_test.moc"
